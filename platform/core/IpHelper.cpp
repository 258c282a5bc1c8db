/*
 * Takes a snapshot of the system's interfaces through getifaddrs and lays it out as Windows-style
 * adapter records or address rows in memory the caller owns. ReadInterfaces folds the system's
 * entries into one Interface per name, and both public calls start from it. GetAdaptersInfo also
 * reads the routing table text and joins gateways to adapters by interface name. Nothing is
 * cached, so a size reported by one call can be too small for the next if the network changes in
 * between.
 */
#include "platform/core/IpHelper.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/WinError.h"

namespace {

struct AddressInfo {
    std::string address;
    std::string mask;
    DWORD addr = 0;  // network order
    // The netmask itself in network order, not a prefix length; 0 when the system reports no mask.
    DWORD maskBits = 0;
};

struct Interface {
    std::string name;
    unsigned flags = 0;
    DWORD index = 0;
    std::vector<BYTE> mac;
    std::vector<AddressInfo> addresses;
};

std::string Dotted(DWORD networkOrder) {
    char buf[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = networkOrder;
    inet_ntop(AF_INET, &a, buf, sizeof(buf));
    return buf;
}

// One name can come up several times: eth0 listed once with its hardware address and twice with
// IPv4 addresses becomes one Interface with two addresses. A failure gives an empty list, which
// GetAdaptersInfo reports as ERROR_NO_DATA and GetIpAddrTable as a table without rows.
std::vector<Interface> ReadInterfaces() {
    std::vector<Interface> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return list;
    auto find = [&](const char* name) -> Interface& {
        for (auto& i : list) {
            if (i.name == name)
                return i;
        }
        // push_back may move the elements, so a reference from find holds only until the next
        // call; the loop fetches a fresh one for each entry.
        list.push_back(Interface{name, 0, if_nametoindex(name), {}, {}});
        return list.back();
    };
    for (ifaddrs* a = all; a; a = a->ifa_next) {
        if (!a->ifa_name)
            continue;
        Interface& itf = find(a->ifa_name);
        itf.flags = a->ifa_flags;
        // The interface is already recorded at this point, so one without any address still
        // becomes an adapter.
        if (!a->ifa_addr)
            continue;
        if (a->ifa_addr->sa_family == AF_INET) {
            AddressInfo info;
            info.addr = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
            info.maskBits =
                a->ifa_netmask ? reinterpret_cast<sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr : 0;
            info.address = Dotted(info.addr);
            info.mask = Dotted(info.maskBits);
            itf.addresses.push_back(info);
        } else if (a->ifa_addr->sa_family == AF_PACKET) {
            auto* ll = reinterpret_cast<sockaddr_ll*>(a->ifa_addr);
            itf.mac.assign(ll->sll_addr,
                           ll->sll_addr + std::min<int>(ll->sll_halen, MAX_ADAPTER_ADDRESS_LENGTH));
        }
    }
    freeifaddrs(all);
    return list;
}

void CopyName(char* out, std::size_t size, const std::string& text) {
    // Zeroing first and copying at most size - 1 bytes keeps the text terminated; size must be at
    // least 1.
    std::memset(out, 0, size);
    std::memcpy(out, text.data(), std::min(text.size(), size - 1));
}

void SetText(IP_ADDRESS_STRING& out, const std::string& text) {
    CopyName(out.String, sizeof(out.String), text);
}

}  // namespace

namespace np {

std::map<std::string, std::string> DefaultGatewaysFromRouteTable(const std::string& routeText) {
    std::map<std::string, std::string> gateways;
    std::istringstream in(routeText);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        if (!(fields >> iface >> destination >> gateway >> flags))
            continue;
        unsigned long dest = std::strtoul(destination.c_str(), nullptr, 16);
        unsigned long gw = std::strtoul(gateway.c_str(), nullptr, 16);
        unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
        // Only a route to destination zero that is up and goes through a gateway counts; the first
        // such line of an interface wins.
        const unsigned long kUp = 0x1, kGateway = 0x2;
        // The file holds addresses in the kernel's (network) byte order, written as host words.
        if (dest == 0 && (f & kUp) && (f & kGateway) && gw != 0 && !gateways.count(iface)) {
            gateways[iface] = Dotted(static_cast<DWORD>(gw));
        }
    }
    return gateways;
}

}  // namespace np

ULONG GetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG size) {
    if (!size)
        return ERROR_INVALID_PARAMETER;
    std::vector<Interface> interfaces = ReadInterfaces();
    std::erase_if(interfaces, [](const Interface& i) { return (i.flags & IFF_LOOPBACK) != 0; });
    if (interfaces.empty())
        return ERROR_NO_DATA;
    std::ifstream routeFile("/proc/net/route");
    std::stringstream route;
    route << routeFile.rdbuf();
    std::map<std::string, std::string> gateways = np::DefaultGatewaysFromRouteTable(route.str());
    // Adapter records first, then the extra address records of adapters with several addresses.
    std::size_t extra = 0;
    for (const auto& i : interfaces)
        extra += i.addresses.size() > 1 ? i.addresses.size() - 1 : 0;
    // The first address lives inside the adapter record, so only further ones need space: two
    // adapters with one and three addresses take two IP_ADAPTER_INFO plus two IP_ADDR_STRING.
    ULONG need =
        static_cast<ULONG>(interfaces.size() * sizeof(IP_ADAPTER_INFO) + extra * sizeof(IP_ADDR_STRING));
    if (!info || *size < need) {
        *size = need;
        return ERROR_BUFFER_OVERFLOW;
    }
    // Clearing ends each address chain, since the last record's Next is not written below, and
    // leaves the DHCP, WINS and lease fields zero.
    std::memset(info, 0, need);
    auto* extraRecords = reinterpret_cast<IP_ADDR_STRING*>(info + interfaces.size());
    for (std::size_t n = 0; n < interfaces.size(); ++n) {
        const Interface& itf = interfaces[n];
        IP_ADAPTER_INFO& a = info[n];
        a.Next = n + 1 < interfaces.size() ? &info[n + 1] : nullptr;
        a.ComboIndex = itf.index;
        a.Index = itf.index;
        CopyName(a.AdapterName, sizeof(a.AdapterName), itf.name);
        CopyName(a.Description, sizeof(a.Description), itf.name);
        a.AddressLength = static_cast<UINT>(itf.mac.size());
        std::copy(itf.mac.begin(), itf.mac.end(), a.Address);
        struct stat st {};
        bool wireless = stat(("/sys/class/net/" + itf.name + "/wireless").c_str(), &st) == 0;
        // Wireless is tested first because such adapters normally have six-byte addresses too and
        // would pass for Ethernet.
        a.Type =
            wireless ? IF_TYPE_IEEE80211 : (itf.mac.size() == 6 ? MIB_IF_TYPE_ETHERNET : MIB_IF_TYPE_OTHER);
        if (itf.addresses.empty()) {
            SetText(a.IpAddressList.IpAddress, "0.0.0.0");
            SetText(a.IpAddressList.IpMask, "0.0.0.0");
        } else {
            SetText(a.IpAddressList.IpAddress, itf.addresses[0].address);
            SetText(a.IpAddressList.IpMask, itf.addresses[0].mask);
            IP_ADDR_STRING* last = &a.IpAddressList;
            for (std::size_t k = 1; k < itf.addresses.size(); ++k) {
                IP_ADDR_STRING* rec = extraRecords++;
                SetText(rec->IpAddress, itf.addresses[k].address);
                SetText(rec->IpMask, itf.addresses[k].mask);
                last->Next = rec;
                last = rec;
            }
        }
        auto gw = gateways.find(itf.name);
        SetText(a.GatewayList.IpAddress, gw != gateways.end() ? gw->second : "");
        SetText(a.GatewayList.IpMask, gw != gateways.end() ? "255.255.255.255" : "");
    }
    *size = need;
    return ERROR_SUCCESS;
}

DWORD GetIpAddrTable(PMIB_IPADDRTABLE table, PULONG size, BOOL order) {
    if (!size)
        return ERROR_INVALID_PARAMETER;
    std::vector<MIB_IPADDRROW> rows;
    for (const Interface& itf : ReadInterfaces()) {
        bool first = true;
        for (const AddressInfo& a : itf.addresses) {
            MIB_IPADDRROW row{};
            row.dwAddr = a.addr;
            row.dwIndex = itf.index;
            row.dwMask = a.maskBits;
            row.dwBCastAddr = 1;
            row.dwReasmSize = 65535;
            // The primary mark goes to the first address listed for the interface; it is set
            // before sorting and travels with its row.
            row.wType = static_cast<unsigned short>(
                (first ? MIB_IPADDR_PRIMARY : 0) | ((itf.flags & IFF_RUNNING) ? 0 : MIB_IPADDR_DISCONNECTED));
            first = false;
            rows.push_back(row);
        }
    }
    if (order) {
        std::sort(rows.begin(), rows.end(),
                  [](const auto& x, const auto& y) { return ntohl(x.dwAddr) < ntohl(y.dwAddr); });
    }
    // Room for one row is required even when there are none, matching the one-element array in
    // MIB_IPADDRTABLE.
    ULONG need =
        static_cast<ULONG>(sizeof(DWORD) + std::max<std::size_t>(rows.size(), 1) * sizeof(MIB_IPADDRROW));
    if (!table || *size < need) {
        *size = need;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    table->dwNumEntries = static_cast<DWORD>(rows.size());
    std::copy(rows.begin(), rows.end(), table->table);
    *size = need;
    return ERROR_SUCCESS;
}
