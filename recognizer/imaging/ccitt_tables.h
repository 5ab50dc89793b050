// The run-length code tables of ITU-T T.4 (white and black terminating
// codes, make-up codes, the extended make-up codes shared by both colours).
#pragma once

#include <cstdint>

namespace kova::imaging {

struct FaxCode {
  uint16_t run;
  const char* bits;
};

extern const FaxCode kWhiteCodes[];
extern const int kWhiteCodeCount;
extern const FaxCode kBlackCodes[];
extern const int kBlackCodeCount;
extern const FaxCode kExtendedMakeupCodes[];
extern const int kExtendedMakeupCodeCount;

}  // namespace kova::imaging
