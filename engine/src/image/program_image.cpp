// The engine's start-up work on the program image: new projects get the
// model's default blocks, opened ones have every block verified, and a bad
// block is replaced by its default and reported in err_flags.
#include <array>
#include <cstring>

#include "image/model_family.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/flash_block.h"
#include "tarvex/special_elements.h"

namespace {

using namespace special_elements;

// Pulse-output parameters that every engine start sets: start frequency,
// maximum frequency (32 bits, high half first) and ramp time.
constexpr std::uint32_t kPulseStartHz = 5000;
constexpr std::uint32_t kPulseMaxHz = 100000;
constexpr std::uint32_t kPulseRampMs = 1000;

// A block kind with the error bit that reports its failed verification.
struct VerifiedBlock {
  std::uint16_t type;
  CExecEnv::ErrorBit error;
};

// Verification order: the data-block source comes last and shares its bit
// with the POU table, so its outcome is the one that stays.
constexpr std::array<VerifiedBlock, 5> kVerified{{
    {FLASH_UCODE, CExecEnv::kErrUCodeBlock},
    {FLASH_SYSTEM, CExecEnv::kErrSystemBlock},
    {FLASH_POU_TABLE, CExecEnv::kErrPouOrSourceBlock},
    {FLASH_DATA_BLOCK, CExecEnv::kErrDataBlock},
    {FLASH_GLOBAL_VARS, CExecEnv::kErrGlobalVarsBlock},
}};
constexpr VerifiedBlock kDataSource{FLASH_DATA_SOURCE, CExecEnv::kErrPouOrSourceBlock};

constexpr std::array<std::uint16_t, 5> kWrittenDefaults{FLASH_UCODE, FLASH_SYSTEM, FLASH_DATA_BLOCK,
                                                        FLASH_POU_TABLE, FLASH_GLOBAL_VARS};

// Only these models have a data-block source; the others' buffer for it has
// no room.
bool has_data_source(unsigned model) {
  const ModelFamily family = model_family(model);
  return family == ModelFamily::Code20 || family == ModelFamily::Rv50;
}

}  // namespace

void CExecUCode::SysIni() {
  CPLCElems& elems = *elems_;
  elems.x_y_ini();
  elems.element_ini();
  elems.sm_sd_initial();
  const unsigned model = elems.Get_SD(SD_MODEL);
  env_->InitDefaultFile(static_cast<unsigned short>(model));

  if (write_defaults) {
    for (std::uint16_t type : kWrittenDefaults) {
      flash_write(type, env_->default_block(type));
    }
    if (has_data_source(model)) {
      flash_write(FLASH_DATA_SOURCE, env_->default_block(FLASH_DATA_SOURCE));
    }
  } else {
    for (const VerifiedBlock& block : kVerified) {
      env_->set_error(block.error, FileVerify(block.type) == 0);
    }
    if (has_data_source(model)) {
      env_->set_error(kDataSource.error, FileVerify(kDataSource.type) == 0);
    }
  }

  elems.Set_SD(SD_PULSE_START_HZ, kPulseStartHz);
  elems.Set_SD(SD_PULSE_MAX_HZ_HIGH, kPulseMaxHz >> 16);
  elems.Set_SD(SD_PULSE_MAX_HZ_LOW, kPulseMaxHz & 0xFFFF);
  elems.Set_SD(SD_PULSE_RAMP_MS, kPulseRampMs);
  restore_retained();
}

int CExecUCode::FileVerify(unsigned short type) {
  const std::optional<stPLCFlash::Buffer> buffer = flash_buffer_of(type);
  if (flash_ == nullptr || !buffer) {
    return 0;
  }
  if (block_is_good(flash_->buffer[*buffer], flash_->capacity[*buffer])) {
    return 1;
  }
  flash_write(type, env_->default_block(type));
  return 0;
}

void CExecUCode::flash_write(unsigned short type, const unsigned char* block) {
  const std::optional<stPLCFlash::Buffer> buffer = flash_buffer_of(type);
  if (block == nullptr || flash_ == nullptr || !buffer) {
    return;
  }
  const std::uint32_t length = block_length(block);
  std::uint8_t* target = flash_->buffer[*buffer];
  // A block longer than its buffer is not written at all: half a block
  // would only fail its next verification.
  if (target == nullptr || length > flash_->capacity[*buffer]) {
    return;
  }
  std::memcpy(target, block, length);
}
