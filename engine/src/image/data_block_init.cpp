#include "tarvex/data_block_init.h"

#include "image/model_family.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/flash_block.h"
#include "tarvex/special_elements.h"

namespace {

// The only data-block version that carries a bit mask; older blocks of the
// same models hold no initial values.
constexpr std::uint16_t kMaskedVersion = 2;
constexpr unsigned kRegistersPerMask = 16;

}  // namespace

CDataBlockInit::CDataBlockInit(CExecUCode& engine) : engine_(engine), elems_(engine.elems()) {}

void CDataBlockInit::load_data_block() {
  const stPLCFlash* flash = engine_.flash();
  if (flash == nullptr) {
    return;
  }
  const std::uint8_t* block = flash->buffer[stPLCFlash::kDataBlock];
  const std::uint32_t length = usable_block_length(block, flash->capacity[stPLCFlash::kDataBlock]);
  if (length == 0) {
    return;
  }
  const std::uint8_t* payload = block + stFlashBlock::kPayloadOffset;
  const std::uint8_t* end = block + length - stFlashBlock::kTrailerSize;
  switch (model_family(elems_.Get_SD(special_elements::SD_MODEL))) {
    case ModelFamily::Rv30:
    case ModelFamily::Rv50:
      if (get_be16(block + stFlashBlock::kVersionOffset) == kMaskedVersion) {
        load_masked(payload, end);
      }
      break;
    case ModelFamily::Code20:
      load_pairs(payload, end);
      break;
    case ModelFamily::Unknown:
      break;
  }
}

// One mask word per 16 registers of the D area, bit j of word w marking
// D(16w + j); then the values of the marked registers in register order.
// Whatever the block does not hold is left as it is.
void CDataBlockInit::load_masked(const unsigned char* payload, const unsigned char* end) {
  const unsigned registers = static_cast<unsigned>(elems_.D_RANG());
  const unsigned masks = (registers + kRegistersPerMask - 1) / kRegistersPerMask;
  if (masks * 2 > static_cast<unsigned>(end - payload)) {
    return;
  }
  const unsigned char* value = payload + masks * 2;
  for (unsigned d = 0; d < registers; ++d) {
    const std::uint16_t mask = get_be16(payload + 2 * (d / kRegistersPerMask));
    if ((mask >> (d % kRegistersPerMask) & 1) == 0) {
      continue;
    }
    if (end - value < 2) {
      return;
    }
    elems_.Set_D(d, get_be16(value));
    value += 2;
  }
}

// (register, value) pairs; a register outside the D area is passed over.
void CDataBlockInit::load_pairs(const unsigned char* payload, const unsigned char* end) {
  for (const unsigned char* pair = payload; end - pair >= 4; pair += 4) {
    elems_.Set_D(get_be16(pair), get_be16(pair + 2));
  }
}
