// libFuzzer entry for the readers of files the app finds on disk at a start: the property-list
// reader (settings, unread marks) and the recording journal's reader. The first byte of an input
// picks the reader (odd: property list, even: journal); the rest is the file. Built and run by
// tools/fuzz/run (AddressSanitizer and UndefinedBehaviorSanitizer).
#include "platform/core/PropertyList.h"
#include "platform/media/RecordingJournal.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] & 1) {
        PropertyList::parse(bytes);
        return 0;
    }
    static const std::string journal = std::string(std::getenv("FUZZ_DIR") ? std::getenv("FUZZ_DIR") : "/tmp") +
                                       "/fuzz-" + std::to_string(::getpid()) + ".journal";
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes;
    const RecordingJournal::Entry entry = RecordingJournal::read(journal);
    if (entry.packetSizes.size() * sizeof(uint32_t) > bytes.size())
        std::abort();
    return 0;
}
