#pragma once
// What a name given to a script call is when it gave nothing, for the warning
// rows of the calls that take resource names: the declarations of the
// resource script under that name, and what to give instead. Each text starts
// with a blank (or a colon) and goes right after the name in a row; empty when
// there is nothing to add.

#include <initializer_list>
#include <string>

#include "platform/resources/luxScriptResources.h"

namespace Orrery {

// " (it is a Font declared in data\Resource\main.res, line 7)": the
// declarations of that name, the kinds in `skip` left out.
std::string OtherDeclarationsHint(const std::string& name, std::initializer_list<luxResourceKind> skip = {});

// A font name that loads no font file: a Font declaration of that name gives
// the file to write instead.
std::string FontNameHint(const std::string& name);

// The warning for a font name that gives no font (a text, list box or text
// field draws nothing in it): once per name for the run, with FontNameHint
// and the line of the script running.
void WarnMissingFont(const std::string& name);

// A name given as a particle file that cannot be read: a Particle declaration
// of that name gives its file and its sprite.
std::string ParticleFileHint(const std::string& fileName);

// A name given as a sprite that is no Sprite of the resource script:
// ": "fx" is no declared Sprite (it is ...)".
std::string SpriteNameHint(const std::string& spriteName);

}  // namespace Orrery
