#pragma once
// The small network the manager's Windows program is tested on. The Linux
// side (manager_wine_test.cpp) builds it in network namespaces and starts the
// simulated devices; the Windows side (programs/manager_network_test.cpp)
// drives the window against them. Both read these constants.
namespace qde::wine_network {

inline constexpr const char* kHostCidr = "10.9.0.1/24";
inline constexpr const char* kDeviceCidr = "10.9.0.2/24";
// "Boiler room": answers the broadcast query, echoes on its terminal port,
// and its boot loader takes the firmware image.
inline constexpr const char* kDeviceIp = "10.9.0.2";
inline constexpr const char* kDeviceMac = "00:1a:b6:00:00:01";
inline constexpr const char* kDeviceName = "Boiler room";
// The second device answers SSDP and speaks QD-VMPC-KSA on its terminal port.
inline constexpr const char* kSsdpIp = "10.9.0.3";
inline constexpr const char* kSsdpMac = "00:1a:b6:00:00:03";
inline constexpr const char* kSsdpFirmware = "1.02";
// No device has this address: qdeflash.exe waits for it until it is stopped.
inline constexpr const char* kAbsentIp = "10.9.0.9";
inline constexpr const char* kAbsentMac = "00:1a:b6:00:00:09";
inline constexpr const char* kTerminalPort = "23";
// The Windows name of the firmware image to send, in the environment.
inline constexpr const char* kImageVariable = "QDE_WINE_IMAGE";

}  // namespace qde::wine_network
