#include "calculators/StorageMath.h"

#include <limits>

namespace calculators {

int32_t storageEntryValue(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace()) ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int64_t value = 0;
    constexpr int64_t kBeyond = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        if (value > kBeyond) value = kBeyond;  // saturate: only the side of the range matters
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

std::optional<int64_t> storageSpaceGigabytes(int32_t counts, int32_t days, int32_t stream) {
    if (counts > kStorageMaxCount || days > kStorageMaxCount) return std::nullopt;
    // Large negative entries can carry the product past the 64-bit range; that is refused
    // like an entry that is too large rather than left to wrap.
    int64_t kilobits = int64_t(counts) * int64_t(days);
    if (__builtin_mul_overflow(kilobits, int64_t(stream), &kilobits)) return std::nullopt;
    if (__builtin_mul_overflow(kilobits, int64_t(86400), &kilobits)) return std::nullopt;
    return int64_t(double(kilobits) * 1.1 * 0x1p-23);
}

}  // namespace calculators
