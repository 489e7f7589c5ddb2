#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The supply budget of a main module and the extension modules behind it,
// checked segment by segment: an extension module with its own supply
// (negative 5 V figure) starts a new segment whose capacities are the
// magnitudes of its figures, with no power limit.
namespace power_budget {

// Currents in mA; power in mW (a main module's capacity only).
struct Supply {
  int gnd5v = 0;
  int gnd24v = 0;
  int com24v = 0;
  int power = 0;
};

enum class Quantity { kGnd5V, kGnd24V, kCom24V, kPower };
inline constexpr std::size_t kQuantities = 4;

enum class Verdict {
  kWithin,    // every segment's load is within its capacity
  kExceeded,  // some segment's load exceeds its capacity
};

using Verdicts = std::array<Verdict, kQuantities>;

// `main` is the main module's capacities; a capacity of 0 means no limit,
// and so does one the document does not give (the caller leaves it 0).
// `rows` are the grid's 32 rows in address order, empty for a row without a
// (known) module. Once a quantity is exceeded it stays exceeded, also after
// a power module.
Verdicts compute(const Supply& main, std::span<const std::optional<Supply>> rows);

// The power a module draws: 5 V and 24 V/GND currents times their voltages.
constexpr std::int64_t power_of(std::int64_t gnd5v, std::int64_t gnd24v) {
  return 5 * gnd5v + 24 * gnd24v;
}

}  // namespace power_budget
