#pragma once
// What the terminal's Send turns the data field into: the payload of the
// selected data format, framed by the selected link protocol.
#include <string>

#include "core/terminal/qd_protocol.h"
#include "core/terminal/vocabulary.h"

namespace qde::terminal {

enum class SendStatus {
  Ready,             // out holds the bytes to write (possibly none)
  InvalidHex,        // the text is not HEX input
  InvalidDec,        // the text is not DEC input
  NoFormat,          // no data format selected: nothing to send
  NoProtocolObject,  // a VMPC protocol is selected but none was chosen at a Connect
};

SendStatus prepare_send(int format, int protocol, bool line_feed, const std::u32string& text,
                        c_QD_protocol* active, ByteList& out);

}  // namespace qde::terminal
