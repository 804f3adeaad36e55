/*
 * Checks plug-in identifiers and turns them into class IDs.
 */
#include "tessel/plugin/info.h"

#include "tessel/plugin/md5.h"

namespace tessel::plugin {

Status ValidateUID(const Info& info) {
    if (info.ID.empty()) return Error("plugin ID cannot be empty");
    return OK();
}

ClassID generateDeterministicUID(const Info& info) {
    ClassID id = Md5Of(info.ID);
    // Keeps the low nibble: 0xAB becomes 0x4B.
    id[6] = uint8_t((id[6] & 0x0F) | 0x40);
    id[8] = uint8_t((id[8] & 0x3F) | 0x80);
    return id;
}

}  // namespace tessel::plugin
