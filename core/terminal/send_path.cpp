/*
 * Builds the bytes of one Send. make_payload forms the payload from the field's source bytes. For
 * a VMPC protocol, build_frame then encrypts and frames it with the active object's key.
 */
#include "core/terminal/send_path.h"

#include "core/terminal/data_entry.h"

namespace qde::terminal {

SendStatus prepare_send(int format, int protocol, bool line_feed, const std::u32string& text,
                        c_QD_protocol* active, ByteList& out) {
  out.clear();
  // On InvalidHex or InvalidDec, out keeps the bytes parsed before the bad input.
  switch (make_payload(format, protocol, line_feed, source_bytes(text), out)) {
    case PayloadResult::InvalidHex: return SendStatus::InvalidHex;
    case PayloadResult::InvalidDec: return SendStatus::InvalidDec;
    case PayloadResult::NoFormat: return SendStatus::NoFormat;
    case PayloadResult::Ok: break;
  }
  if (is_vmpc_protocol(protocol)) {
    if (!active) {
      out.clear();
      return SendStatus::NoProtocolObject;
    }
    build_frame(protocol, *active, out);
  }
  return SendStatus::Ready;
}

}  // namespace qde::terminal
