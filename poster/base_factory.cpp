/*
 * Turns an area letter into a newly made message base. The letter is upper-cased, then looked up
 * in a table that pairs each letter with a maker for one format class.
 */
#include "poster/base_factory.h"

#include <new>

#include "poster/ezycom_base.h"
#include "poster/hudson_base.h"
#include "poster/jam_base.h"
#include "poster/squish_base.h"
#include "poster/stored_msg_base.h"

namespace vs::poster {
namespace {

template <class Base>
std::unique_ptr<MessageArea> Make() {
  // A failed allocation gives a null result, the same result the caller gets for a letter that
  // names no format.
  try {
    return std::make_unique<Base>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

struct Variant {
  char letter;
  std::unique_ptr<MessageArea> (*make)();
};

// One line per format.
constexpr Variant kVariants[] = {
    {'J', &Make<JamBase>},    {'F', &Make<StoredMsgBase>}, {'H', &Make<HudsonBase>},
    {'S', &Make<SquishBase>}, {'E', &Make<EzycomBase>},
};

}  // namespace

std::unique_ptr<MessageArea> MakeMessageArea(char area_letter) {
  // Only ASCII a to z are upper-cased, so 'j' and 'J' both give a JamBase; other characters are
  // compared as they stand.
  char letter = area_letter >= 'a' && area_letter <= 'z' ? static_cast<char>(area_letter - 'a' + 'A') : area_letter;
  for (const Variant& variant : kVariants) {
    if (variant.letter == letter) return variant.make();
  }
  return nullptr;
}

}  // namespace vs::poster
