// Writes fields into a frame least significant bit first, the G.723.1 packing order.
#pragma once

#include <cstdint>
#include <cstring>

namespace zorvi::g723 {

class G723BitWriter {
public:
    G723BitWriter(uint8_t* out, int bytes) : m_out(out) { std::memset(out, 0, bytes); }

    void Put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i, ++m_pos) {
            if (i < 32 && ((value >> i) & 1)) {
                m_out[m_pos >> 3] |= static_cast<uint8_t>(1 << (m_pos & 7));
            }
        }
    }

private:
    uint8_t* m_out;
    int m_pos = 0;
};

}  // namespace zorvi::g723
