// Japanese endings for irregular English forms: the ending specs of reference entries ("#" drops
// a character, "$x$" removes the suffix x, the rest is appended) that turn a verb translation in
// dictionary form into its past or progressive form, chosen by the verb's conjugation class.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/edict_import/edict.h"

namespace edict_import {

enum class VerbForm {
  kPast,         // went, gone: 行った
  kProgressive,  // lying: 横になっている
  kPresent,      // has, does: the translation as it is
};

// The spec that turns `translation`, a verb of class `vc` in dictionary form, into `form`: "#った"
// for 走る, "#いた" for 書く, "##きた" for くる, "$する$した" for 勉強する... An empty spec for
// kPresent. nullopt when the class is unknown or the translation does not end as its class
// requires (a v5k verb must end in く), so that no wrong form is ever written.
std::optional<std::string> verb_ending(VerbClass vc, VerbForm form, std::string_view translation);

}  // namespace edict_import
