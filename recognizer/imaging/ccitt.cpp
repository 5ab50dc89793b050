#include "ccitt.h"

#include <cstring>
#include <vector>

#include "ccitt_tables.h"

namespace kova::imaging {

namespace {

constexpr int kLookupBits = 13;

// Entry of a run-length lookup indexed by the next 13 bits: run and code
// length; length 0 marks bits that start no code, run kEol the EOL code.
struct RunEntry {
  int16_t run;
  uint8_t length;
};
constexpr int16_t kEol = -1;

struct RunLookup {
  RunEntry entries[1 << kLookupBits];
};

void AddCode(RunLookup& lookup, int16_t run, const char* bits) {
  int length = int(std::strlen(bits));
  uint32_t code = 0;
  for (int i = 0; i < length; ++i) code = code << 1 | uint32_t(bits[i] - '0');
  uint32_t first = code << (kLookupBits - length), count = 1u << (kLookupBits - length);
  for (uint32_t i = 0; i < count; ++i) lookup.entries[first + i] = {run, uint8_t(length)};
}

RunLookup* BuildLookup(const FaxCode* codes, int count) {
  auto* lookup = new RunLookup();
  std::memset(lookup, 0, sizeof *lookup);
  for (int i = 0; i < count; ++i) AddCode(*lookup, int16_t(codes[i].run), codes[i].bits);
  for (int i = 0; i < kExtendedMakeupCodeCount; ++i)
    AddCode(*lookup, int16_t(kExtendedMakeupCodes[i].run), kExtendedMakeupCodes[i].bits);
  AddCode(*lookup, kEol, "000000000001");
  return lookup;
}

const RunLookup& WhiteLookup() {
  static const RunLookup* lookup = BuildLookup(kWhiteCodes, kWhiteCodeCount);
  return *lookup;
}
const RunLookup& BlackLookup() {
  static const RunLookup* lookup = BuildLookup(kBlackCodes, kBlackCodeCount);
  return *lookup;
}

// Most significant bit first; reading past the end yields zero bits and is
// noticed through Overrun().
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Peek(int n) {
    Fill();
    return uint32_t(buffer_ >> (64 - n));
  }
  void Skip(int n) {
    Fill();
    buffer_ <<= n;
    bits_ -= n;
    consumed_ += size_t(n);
  }
  bool Overrun() const { return consumed_ > size_ * 8; }
  // Fewer bits left than the longest code: a code that does not match may
  // just be cut off.
  bool NearEnd() const { return consumed_ + kLookupBits > size_ * 8; }
  bool AtEnd() const { return consumed_ >= size_ * 8; }
  void AlignToByte() {
    size_t extra = consumed_ & 7;
    if (extra) Skip(int(8 - extra));
  }

 private:
  void Fill() {
    while (bits_ <= 56) {
      uint64_t byte = position_ < size_ ? data_[position_] : 0;
      ++position_;
      buffer_ |= byte << (56 - bits_);
      bits_ += 8;
    }
  }
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  uint64_t buffer_ = 0;
  int bits_ = 0;
  size_t consumed_ = 0;
};

// Changing elements of a row: positions where the colour differs from the
// pixel before (an imaginary white pixel precedes the row). Runs of length
// zero stay in the list as two equal positions: encoders code the next row
// against them (a pass over them moves nowhere), so dropping them would
// shift that row.
class Changes {
 public:
  void Reset() { positions.clear(); }
  void Add(int32_t position) { positions.push_back(position); }
  std::vector<int32_t> positions;
};

// Reads make-up codes and one terminating code; returns the run or −1.
int32_t ReadRun(BitReader& bits, const RunLookup& lookup) {
  int32_t total = 0;
  for (;;) {
    const RunEntry& e = lookup.entries[bits.Peek(kLookupBits)];
    if (e.length == 0 || e.run == kEol) return -1;
    bits.Skip(e.length);
    total += e.run;
    if (e.run < 64) return total;
    if (bits.Overrun()) return -1;
  }
}

FaxResult DecodeRow1D(BitReader& bits, int32_t columns, Changes& out) {
  out.Reset();
  int32_t position = 0;
  bool black = false;
  while (position < columns) {
    int32_t run = ReadRun(bits, black ? BlackLookup() : WhiteLookup());
    if (run < 0) return bits.NearEnd() ? FaxResult::kOutOfData : FaxResult::kBadCode;
    position += run;
    if (position > columns) position = columns;
    if (position < columns) out.Add(position);
    black = !black;
  }
  return bits.Overrun() ? FaxResult::kOutOfData : FaxResult::kOk;
}

enum Mode { kPass, kHorizontal, kVertical, kBadMode };
struct ModeEntry {
  Mode mode;
  int8_t offset;
  uint8_t length;
};

ModeEntry ReadMode(BitReader& bits) {
  uint32_t v = bits.Peek(7);
  if (v & 0x40) return {kVertical, 0, 1};
  if ((v >> 4) == 3) return {kVertical, 1, 3};
  if ((v >> 4) == 2) return {kVertical, -1, 3};
  if ((v >> 4) == 1) return {kHorizontal, 0, 3};
  if ((v >> 3) == 1) return {kPass, 0, 4};
  if ((v >> 1) == 3) return {kVertical, 2, 6};
  if ((v >> 1) == 2) return {kVertical, -2, 6};
  if (v == 3) return {kVertical, 3, 7};
  if (v == 2) return {kVertical, -3, 7};
  return {kBadMode, 0, 0};
}

FaxResult DecodeRow2D(BitReader& bits, int32_t columns, const Changes& reference, Changes& out) {
  out.Reset();
  // The reference changes followed by sentinels at the row's end.
  std::vector<int32_t> ref = reference.positions;
  ref.push_back(columns);
  ref.push_back(columns);
  ref.push_back(columns);
  size_t bi = 0;
  int32_t a0 = -1;
  bool black = false;
  while (a0 < columns) {
    // b1: the first change to the right of a0 that turns to the colour
    // opposite a0's; b2 the change after it.
    while (bi > 0 && ref[bi - 1] > a0) --bi;
    while (bi + 2 < ref.size() && (ref[bi] <= a0 || (bi & 1) != (black ? 1u : 0u))) ++bi;
    int32_t b1 = ref[bi], b2 = ref[bi + 1];
    ModeEntry m = ReadMode(bits);
    if (m.mode == kBadMode) return bits.NearEnd() ? FaxResult::kOutOfData : FaxResult::kBadCode;
    bits.Skip(m.length);
    int32_t start = a0 < 0 ? 0 : a0;
    if (m.mode == kPass) {
      a0 = b2;
    } else if (m.mode == kVertical) {
      int32_t a1 = b1 + m.offset;
      if (a1 < start || a1 > columns) return FaxResult::kBadCode;
      if (a1 < columns) out.Add(a1);
      a0 = a1;
      black = !black;
    } else {
      int32_t run1 = ReadRun(bits, black ? BlackLookup() : WhiteLookup());
      int32_t run2 = run1 < 0 ? -1 : ReadRun(bits, black ? WhiteLookup() : BlackLookup());
      if (run2 < 0) return bits.NearEnd() ? FaxResult::kOutOfData : FaxResult::kBadCode;
      int32_t a1 = start + run1;
      if (a1 > columns) a1 = columns;
      int32_t a2 = a1 + run2;
      if (a2 > columns) a2 = columns;
      if (a1 < columns) out.Add(a1);
      if (a2 < columns) out.Add(a2);
      a0 = a2;
    }
    if (bits.Overrun()) return FaxResult::kOutOfData;
  }
  return FaxResult::kOk;
}

void SetBlack(uint8_t* row, int32_t from, int32_t to) {
  if (from >= to) return;
  int32_t firstByte = from >> 3, lastByte = (to - 1) >> 3;
  uint8_t firstMask = uint8_t(0xFF >> (from & 7));
  uint8_t lastMask = uint8_t(0xFF << (7 - ((to - 1) & 7)));
  if (firstByte == lastByte) {
    row[firstByte] |= firstMask & lastMask;
    return;
  }
  row[firstByte] |= firstMask;
  if (lastByte > firstByte + 1) std::memset(row + firstByte + 1, 0xFF, size_t(lastByte - firstByte - 1));
  row[lastByte] |= lastMask;
}

void Render(const Changes& changes, int32_t columns, uint8_t* row) {
  const auto& c = changes.positions;
  for (size_t i = 0; i < c.size(); i += 2) SetBlack(row, c[i], i + 1 < c.size() ? c[i + 1] : columns);
}

// Skips fill bits and an end-of-line code when one comes next.
bool SkipEol(BitReader& bits) {
  if (bits.Peek(11) != 0) return false;
  // Zero fill up to the 1 that ends the EOL code.
  while (!bits.AtEnd() && bits.Peek(1) == 0) bits.Skip(1);
  if (bits.AtEnd()) return false;
  bits.Skip(1);
  return true;
}

}  // namespace

FaxResult DecodeFax(FaxCoding coding, const uint8_t* in, size_t inSize, uint8_t* out, size_t rowBytes,
                    uint32_t rows, uint32_t columns) {
  if (columns == 0 || columns > 65535 || rowBytes < (size_t(columns) + 7) / 8) return FaxResult::kBadCode;
  BitReader bits(in, inSize);
  Changes reference, current;  // the reference row starts all white
  const int32_t width = int32_t(columns);
  for (uint32_t y = 0; y < rows; ++y) {
    FaxResult r;
    switch (coding) {
      case FaxCoding::kModifiedHuffman:
        r = DecodeRow1D(bits, width, current);
        bits.AlignToByte();
        break;
      case FaxCoding::kT4:
        SkipEol(bits);
        r = DecodeRow1D(bits, width, current);
        break;
      case FaxCoding::kT4TwoDimensional: {
        SkipEol(bits);
        bool oneDimensional = bits.Peek(1) != 0;
        bits.Skip(1);
        r = oneDimensional ? DecodeRow1D(bits, width, current) : DecodeRow2D(bits, width, reference, current);
        break;
      }
      case FaxCoding::kT6:
      default:
        r = DecodeRow2D(bits, width, reference, current);
        break;
    }
    if (r != FaxResult::kOk) return r;
    Render(current, width, out + rowBytes * y);
    std::swap(reference, current);
  }
  return FaxResult::kOk;
}

}  // namespace kova::imaging
