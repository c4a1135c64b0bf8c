#pragma once
// A program's stream to the board, decoded as the board decodes it.

#include <string>
#include <vector>

#include "common/wire/boardprotocol.h"

namespace testsupport {

// The messages in bytes, fed whole or one byte at a time; last is the decoder's last result.
inline std::vector<boardlink::wire::Message> DecodeAll(const std::string& bytes, bool byteByByte,
                                                       boardlink::wire::ProgramStreamDecoder::Result& last) {
    boardlink::wire::ProgramStreamDecoder decoder;
    std::vector<boardlink::wire::Message> messages;
    boardlink::wire::Message m;
    auto drain = [&] {
        while ((last = decoder.next(m)) == boardlink::wire::ProgramStreamDecoder::Result::Message)
            messages.push_back(m);
    };
    if (byteByByte) {
        for (char c : bytes) {
            decoder.feed(&c, 1);
            drain();
            if (last == boardlink::wire::ProgramStreamDecoder::Result::Malformed) break;
        }
    } else {
        decoder.feed(bytes.data(), bytes.size());
        drain();
    }
    return messages;
}

}  // namespace testsupport
