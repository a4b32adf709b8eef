// The language table (LANG) and the asset tags (TAGS).
#include "tools/gamedata/Chunks.h"

namespace lxdata {

// Keys are written once, and each language then lists its texts in key order, so a text is found
// by its key's position.
ChunkBody BuildLanguages(const LanguagesDesc& d)
{
    ChunkBody body;
    body.U32(0).U32(uint32_t(d.languages.size())).U32(uint32_t(d.keys.size()));
    for (const std::string& key : d.keys)
        body.Str(key);
    for (const LanguageDesc& language : d.languages) {
        body.Str(language.name).Str(language.region);
        // A language with fewer texts than keys is filled up with zeros, and texts beyond the last
        // key are left out. Every language thus takes the same number of words.
        for (size_t k = 0; k < d.keys.size(); ++k)
            k < language.texts.size() ? body.Str(language.texts[k]) : body.U32(0);
    }
    return body;
}

// The tag list comes first without offsets, while assets need a table because their tag lists
// differ in length.
ChunkBody BuildTags(const TagsDesc& d)
{
    ChunkBody body;
    body.U32(d.version).U32(uint32_t(d.tags.size()));
    for (const std::string& tag : d.tags)
        body.Str(tag);
    body.U32(uint32_t(d.assets.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * d.assets.size());
    for (size_t i = 0; i < d.assets.size(); ++i) {
        const TaggedAssetDesc& asset = d.assets[i];
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        body.S32(asset.key).U32(uint32_t(asset.tags.size()));
        for (const std::string& tag : asset.tags)
            body.Str(tag);
    }
    return body;
}

}  // namespace lxdata
