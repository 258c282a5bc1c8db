// The IP helper calls the program uses to judge the network: the adapters with their IPv4
// addresses and gateways (GetAdaptersInfo), and the IPv4 address table (GetIpAddrTable). Read
// from the system's interfaces and its IPv4 routing table; loopback interfaces are not adapters
// (as on Windows) but their addresses are in the address table.
#pragma once

#include <ctime>
#include <map>
#include <string>

#include "platform/core/WinTypes.h"

using PULONG = ULONG*;

constexpr int MAX_ADAPTER_NAME_LENGTH = 256;
constexpr int MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
constexpr int MAX_ADAPTER_ADDRESS_LENGTH = 8;
constexpr UINT MIB_IF_TYPE_OTHER = 1;
constexpr UINT MIB_IF_TYPE_ETHERNET = 6;
constexpr UINT IF_TYPE_IEEE80211 = 71;

struct IP_ADDRESS_STRING {
    char String[16];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
    IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    DWORD Context;
};
using PIP_ADDR_STRING = IP_ADDR_STRING*;

struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    PIP_ADDR_STRING CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    std::time_t LeaseObtained;
    std::time_t LeaseExpires;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

constexpr unsigned short MIB_IPADDR_PRIMARY = 0x0001;
constexpr unsigned short MIB_IPADDR_DYNAMIC = 0x0004;
constexpr unsigned short MIB_IPADDR_DISCONNECTED = 0x0008;

struct MIB_IPADDRROW {
    DWORD dwAddr;  // network byte order
    DWORD dwIndex;
    DWORD dwMask;
    DWORD dwBCastAddr;
    DWORD dwReasmSize;
    unsigned short unused1;
    unsigned short wType;
};
struct MIB_IPADDRTABLE {
    DWORD dwNumEntries;
    MIB_IPADDRROW table[1];
};
using PMIB_IPADDRTABLE = MIB_IPADDRTABLE*;

// The whole list is laid out in the caller's buffer. A short buffer (or none) gives
// ERROR_BUFFER_OVERFLOW and the size needed; no adapter gives ERROR_NO_DATA. An adapter without
// a gateway has the gateway text "" (empty), one without an address "0.0.0.0".
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG size);
// A short buffer gives ERROR_INSUFFICIENT_BUFFER and the size needed; order sorts by address.
DWORD GetIpAddrTable(PMIB_IPADDRTABLE table, PULONG size, BOOL order);

namespace np {

// Default IPv4 gateways by interface name, from the text of /proc/net/route.
std::map<std::string, std::string> DefaultGatewaysFromRouteTable(const std::string& routeText);

}  // namespace np
