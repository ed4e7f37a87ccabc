#include "flash/download.h"

#include "flash/image.h"
#include "flash/interrupt.h"
#include "flash/udp_transport.h"

namespace qde::flash {

int run_download(const net::Mac& device_mac, const net::Ipv4& local_ip, const net::Ipv4& device_ip,
                 const std::string& image_path, const ProgressCallback& progress) {
  Image image;
  if (load_image(image_path, &image) != 0) return 1;
  UdpTransport transport(local_ip);
  return serve_image(image.bytes.data(), image.size(), EngineSettings{device_mac, device_ip, local_ip}, transport,
                     progress, &stop_requested);
}

}  // namespace qde::flash
