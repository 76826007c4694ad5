// The read of a small file whole, the same on every platform.
#include "platform/platform.h"

namespace platform {

int read_whole_file(const std::string& name, std::string* bytes) {
    Opened opened = open_file(name, Access::read_only, false);
    if (opened.error != OpenError::none) return opened.reason;
    char block[4096];
    long n;
    while ((n = read_some(opened.handle, block, sizeof block)) > 0) bytes->append(block, static_cast<std::size_t>(n));
    int reason = n < 0 ? static_cast<int>(-n) : 0;
    close(opened.handle);
    return reason;
}

}  // namespace platform
