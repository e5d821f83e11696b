#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The numbers of the storage calculator, apart from any view.
namespace calculators {

// The most channels, or days, the calculator accepts.
inline constexpr int32_t kStorageMaxCount = 10000;

// An entry read as a 32-bit integer: leading white space skipped, an optional sign and the
// decimal digits up to the first other character; 0 when it does not start so, the nearest
// 32-bit limit when the number is beyond the range.
int32_t storageEntryValue(const QString& text);

// The disk space in whole gigabytes for `counts` channels kept `days` days at `stream` Kbps.
// Nothing when the counts are above the limit or the kilobits leave the 64-bit range.
std::optional<int64_t> storageSpaceGigabytes(int32_t counts, int32_t days, int32_t stream);

}  // namespace calculators
