// The descriptions' copies, moves and destructors, compiled once here.
#include "tools/gamedata/Chunks.h"

namespace lxdata {

// A type whose copy members are only declared in its header needs one line here: without it, code
// that copies the type fails to link, and a second line for the same type would define the members
// twice.
LXDATA_DEFINE_COPIES(GameHeaderDesc);
LXDATA_DEFINE_COPIES(OptionsDesc);
LXDATA_DEFINE_COPIES(VariablesDesc);
LXDATA_DEFINE_COPIES(FunctionsDesc);
LXDATA_DEFINE_COPIES(ObjectDesc);
LXDATA_DEFINE_COPIES(LayerDesc);
LXDATA_DEFINE_COPIES(RoomDesc);
LXDATA_DEFINE_COPIES(SequenceTrackDesc);
LXDATA_DEFINE_COPIES(SequenceDesc);
LXDATA_DEFINE_COPIES(SpriteDesc);
LXDATA_DEFINE_COPIES(TimeLineDesc);
LXDATA_DEFINE_COPIES(PathDesc);
LXDATA_DEFINE_COPIES(BackgroundDesc);
LXDATA_DEFINE_COPIES(FontDesc);
LXDATA_DEFINE_COPIES(ExtensionPackageDesc);
LXDATA_DEFINE_COPIES(ShaderStageDesc);
LXDATA_DEFINE_COPIES(ShaderDesc);
LXDATA_DEFINE_COPIES(SoundDesc);

}  // namespace lxdata
