// Values of the settings dialog's controls and the settings they stand for.
#pragma once
#include <cstdint>

// HotKey setting: virtual key in the high 16 bits, modifier flags of the
// system hotkey registration in the low 16 bits.
inline uint32_t ComposeHotKey(uint16_t virtualKey, uint16_t modifiers) {
    return (uint32_t(virtualKey) << 16) | modifiers;
}
inline uint16_t HotKeyVirtualKey(uint32_t value) { return uint16_t(value >> 16); }
inline uint16_t HotKeyModifiers(uint32_t value) { return uint16_t(value & 0xFFFF); }

// "comboMaxSize" items 0, 1, 2 stand for 1024, 2048 and 4096 pixels.
int ComboIndexForMaxImageSize(int pixels);      // -1 for any other value
int MaxImageSizeForComboIndex(int index);       // 0 for an index without a size
