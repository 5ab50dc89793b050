/*
 * Expands a key into eleven round keys, then runs each 16-byte block through ten rounds with them.
 * The state and the round keys use the same column-by-column byte order, so input bytes are copied
 * in without rearranging. Key expansion and the rounds share one substitution box.
 */
#include "aes128.h"

namespace report {
namespace {

uint8_t Rotl8(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }
// Doubling in GF(2^8): a top bit shifted out is folded back as 0x1B, so 0x57 gives 0xAE but 0x80
// gives 0x1B.
uint8_t TimesTwo(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// The substitution box: the multiplicative inverse in GF(2^8) followed by the
// affine map. p walks the powers of 3 and q the powers of its inverse, so q
// is always p's inverse.
const std::array<uint8_t, 256>& SBox() {
    static const std::array<uint8_t, 256> box = [] {
        std::array<uint8_t, 256> s{};
        uint8_t p = 1, q = 1;
        do {
            // Times 3 is p ^ 2p. The first pass gives p = 3 and q = 0xF6, and the powers of 3
            // visit all 255 nonzero bytes before p returns to 1.
            p = uint8_t(p ^ TimesTwo(p));
            q ^= uint8_t(q << 1);
            q ^= uint8_t(q << 2);
            q ^= uint8_t(q << 4);
            if (q & 0x80) q ^= 0x09;
            s[p] = uint8_t(q ^ Rotl8(q, 1) ^ Rotl8(q, 2) ^ Rotl8(q, 3) ^ Rotl8(q, 4) ^ 0x63);
        } while (p != 1);
        // Zero has no inverse and p never reaches it, so its entry is the affine constant alone.
        s[0] = 0x63;
        return s;
    }();
    return box;
}

// The eleven round keys, one after the other.
std::array<uint8_t, 176> ExpandKey(const AesBlock& key) {
    const auto& sbox = SBox();
    std::array<uint8_t, 176> w{};
    for (int i = 0; i < 16; ++i) w[i] = key[i];
    uint8_t rcon = 1;
    for (int i = 16; i < 176; i += 4) {
        uint8_t t[4] = {w[i - 4], w[i - 3], w[i - 2], w[i - 1]};
        // The first word of each round key takes the previous word rotated by one byte and
        // substituted; t[0] is saved because it is overwritten before t[3] needs it.
        if (i % 16 == 0) {
            uint8_t first = t[0];
            t[0] = uint8_t(sbox[t[1]] ^ rcon);
            t[1] = sbox[t[2]];
            t[2] = sbox[t[3]];
            t[3] = sbox[first];
            // Runs 1, 2, 4 up to 0x80, then 0x1B and 0x36 for the last two round keys.
            rcon = TimesTwo(rcon);
        }
        for (int k = 0; k < 4; ++k) w[i + k] = uint8_t(w[i - 16 + k] ^ t[k]);
    }
    return w;
}

void AddRoundKey(AesBlock& s, const uint8_t* roundKey) {
    for (int i = 0; i < 16; ++i) s[i] ^= roundKey[i];
}

// Bytes are kept column by column: s[row + 4 * column].
void SubBytesAndShiftRows(AesBlock& s) {
    const auto& sbox = SBox();
    AesBlock t;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) t[r + 4 * c] = sbox[s[r + 4 * ((c + r) % 4)]];
    s = t;
}

void MixColumns(AesBlock& s) {
    for (int c = 0; c < 4; ++c) {
        uint8_t* a = &s[4 * c];
        uint8_t all = uint8_t(a[0] ^ a[1] ^ a[2] ^ a[3]);
        // The last row needs the original a[0], which the first assignment overwrites.
        uint8_t first = a[0];
        // 2a ^ 3b ^ c ^ d = a ^ all ^ 2(a ^ b), and so on round the column.
        a[0] ^= uint8_t(all ^ TimesTwo(uint8_t(a[0] ^ a[1])));
        a[1] ^= uint8_t(all ^ TimesTwo(uint8_t(a[1] ^ a[2])));
        a[2] ^= uint8_t(all ^ TimesTwo(uint8_t(a[2] ^ a[3])));
        a[3] ^= uint8_t(all ^ TimesTwo(uint8_t(a[3] ^ first)));
    }
}

AesBlock Encrypt(const std::array<uint8_t, 176>& roundKeys, AesBlock s) {
    AddRoundKey(s, &roundKeys[0]);
    for (int round = 1; round < 10; ++round) {
        SubBytesAndShiftRows(s);
        MixColumns(s);
        AddRoundKey(s, &roundKeys[16 * round]);
    }
    // The final round has no MixColumns, so it stays outside the loop.
    SubBytesAndShiftRows(s);
    AddRoundKey(s, &roundKeys[160]);
    return s;
}

}  // namespace

AesBlock EncryptAesBlock(const AesBlock& key, const AesBlock& plain) { return Encrypt(ExpandKey(key), plain); }

std::string EncryptAesEcbPkcs7(std::string_view key, std::string_view plain) {
    if (key.size() != 16) return {};
    AesBlock k;
    for (int i = 0; i < 16; ++i) k[i] = uint8_t(key[i]);
    const auto roundKeys = ExpandKey(k);

    // Ranges from 1 to 16: a 5-byte text gets eleven bytes of value 11.
    const size_t pad = 16 - plain.size() % 16;
    std::string padded(plain);
    padded.append(pad, char(pad));
    std::string out(padded.size(), '\0');
    for (size_t at = 0; at < padded.size(); at += 16) {
        AesBlock block;
        for (int i = 0; i < 16; ++i) block[i] = uint8_t(padded[at + i]);
        block = Encrypt(roundKeys, block);
        for (int i = 0; i < 16; ++i) out[at + i] = char(block[i]);
    }
    return out;
}

}  // namespace report
