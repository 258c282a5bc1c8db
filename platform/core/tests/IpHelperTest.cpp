/*
 * Checks the address, adapter and gateway queries on the machine the tests run on, plus the route
 * table parser on a fixed text. Both Windows-style calls are first made with too little room to
 * learn the size and then again with a buffer of that size. The adapter test uses the parser as
 * its reference for the gateways.
 */
#include "platform/core/IpHelper.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/WinError.h"

namespace {

// The table prints an address as a hexadecimal number with its first octet lowest: 0101A8C0 holds
// the bytes C0 A8 01 01 from the low end, which is 192.168.1.1. Only rows with destination 0 and
// the gateway flag (bit 2) count.
TEST(IpHelper, DefaultGatewaysComeFromTheRouteTable) {
    const std::string route =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "wlan0\t00000000\t01000A0A\t0001\t0\t0\t600\t00000000\t0\t0\t0\n"  // no gateway flag
        "tun0\t00000000\t0100000A\t0003\t0\t0\t50\t00000000\t0\t0\t0\n";
    auto gateways = np::DefaultGatewaysFromRouteTable(route);
    ASSERT_EQ(gateways.size(), 2u);
    EXPECT_EQ(gateways["eth0"], "192.168.1.1");
    EXPECT_EQ(gateways["tun0"], "10.0.0.1");
    EXPECT_TRUE(np::DefaultGatewaysFromRouteTable("").empty());
}

TEST(IpHelper, AddressTableFollowsTheSizeProtocolAndHoldsLoopback) {
    ULONG size = 0;
    ASSERT_EQ(GetIpAddrTable(nullptr, &size, TRUE), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GE(size, sizeof(MIB_IPADDRTABLE));
    std::vector<BYTE> buffer(size);
    auto* table = reinterpret_cast<PMIB_IPADDRTABLE>(buffer.data());
    ASSERT_EQ(GetIpAddrTable(table, &size, TRUE), ERROR_SUCCESS);
    bool loopback = false;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        if (table->table[i].dwAddr == htonl(INADDR_LOOPBACK))
            loopback = true;
        if (i > 0) {
            EXPECT_LE(ntohl(table->table[i - 1].dwAddr), ntohl(table->table[i].dwAddr));
        }
    }
    EXPECT_TRUE(loopback);
}

TEST(IpHelper, AdaptersAreLaidOutInTheCallersBuffer) {
    // Half a record is too small for even one adapter, so the call must report the size it needs.
    ULONG size = sizeof(IP_ADAPTER_INFO) / 2;
    IP_ADAPTER_INFO small;
    ULONG r = GetAdaptersInfo(&small, &size);
    if (r == ERROR_NO_DATA)
        GTEST_SKIP() << "this machine has no network adapter besides loopback";
    ASSERT_EQ(r, ERROR_BUFFER_OVERFLOW);
    std::vector<BYTE> buffer(size);
    auto* first = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
    ASSERT_EQ(GetAdaptersInfo(first, &size), ERROR_SUCCESS);
    std::ifstream routeFile("/proc/net/route");
    std::stringstream route;
    route << routeFile.rdbuf();
    auto gateways = np::DefaultGatewaysFromRouteTable(route.str());
    const BYTE* begin = buffer.data();
    const BYTE* end = begin + buffer.size();
    for (PIP_ADAPTER_INFO a = first; a; a = a->Next) {
        // The records are linked by pointers, and each has to lie inside the caller's one buffer,
        // which is all the caller frees.
        EXPECT_GE(reinterpret_cast<const BYTE*>(a), begin);
        EXPECT_LT(reinterpret_cast<const BYTE*>(a), end);
        EXPECT_NE(std::strcmp(a->AdapterName, "lo"), 0);
        auto gw = gateways.find(a->AdapterName);
        EXPECT_STREQ(a->GatewayList.IpAddress.String, gw == gateways.end() ? "" : gw->second.c_str());
        for (PIP_ADDR_STRING s = &a->IpAddressList; s; s = s->Next) {
            in_addr parsed{};
            // An empty string does not parse either, so every entry in the list must hold a real
            // address.
            EXPECT_EQ(inet_pton(AF_INET, s->IpAddress.String, &parsed), 1) << s->IpAddress.String;
        }
    }
}

}  // namespace
