// The skeleton JSON reader's attachments: regions, meshes, bounding boxes,
// clipping polygons, points and paths.
#include <cstring>

#include "Files/Animation/Atlas.h"
#include "Files/Animation/Attachment.h"
#include "Files/Animation/AttachmentLoader.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonJson_Values.h"
#include "Files/Animation/Skeleton_Error.h"
#include "Files/Animation/Skeleton_Memory.h"
#include "Files/Support/Json/Support_Json.h"

namespace {

// Triangle indices are stored as uint16_t, which holds 0 to 65535, so the highest index of the
// largest mesh, 65534, still fits.
constexpr int32_t kMostMeshPoints = 65535;

struct TypeName {
    const char* name;
    AttachmentType type;
};

constexpr TypeName kTypes[] = {
    {"region", ATTACHMENT_REGION}, {"bounding_box", ATTACHMENT_BOUNDING_BOX},
    {"mesh", ATTACHMENT_MESH},     {"clipping", ATTACHMENT_CLIPPING},
    {"point", ATTACHMENT_POINT},   {"path", ATTACHMENT_PATH},
};

// An absent type means a region; a name that is not in kTypes is an error and does not fall back.
bool ReadType(const json_value* value, const JsonPlace& place, AttachmentType* type)
{
    const char* name = nullptr;
    if (!SkeletonJson_Text(value, place, "type", &name))
        return false;
    *type = ATTACHMENT_REGION;
    if (!name)
        return true;
    for (const TypeName& known : kTypes) {
        if (strcmp(known.name, name) == 0) {
            *type = known.type;
            return true;
        }
    }
    return SkeletonJson_Fail(place.Key("type"), "no attachment type \"%s\"", name);
}

// The polygon's points: pairs, at least `least` of them.
bool ReadPoints(const json_value* value, const JsonPlace& place, int32_t least, VertexAttachment* attachment)
{
    json_value* vertices = nullptr;
    if (!SkeletonJson_Array(value, place, "vertices", &vertices))
        return false;
    const JsonPlace at = place.Key("vertices");
    const int32_t count = json_value_array_length(vertices);
    if (count % 2 != 0)
        return SkeletonJson_Fail(at, "needs x, y pairs, not %d numbers", count);
    // The minimum counts points while count counts numbers: for 3 points, 6 numbers pass, 4 are
    // too few, and 7 fail the pair test above.
    if (count / 2 < least)
        return SkeletonJson_Fail(at, "needs at least %d points", least);
    // vertexCount ends up as the number of floats, two per point, so the mesh code halves it to
    // count points.
    return SkeletonJson_Floats(vertices, at, &attachment->vertices, &attachment->vertexCount);
}

// Width and height fall back to what the region already holds from the loader, so they change only
// if the JSON gives them. The offset is updated last, once the new values are in place.
bool ReadRegion(const json_value* value, const JsonPlace& place, RegionAttachment* region)
{
    if (!SkeletonJson_Float(value, place, "x", 0.0f, &region->x) ||
        !SkeletonJson_Float(value, place, "y", 0.0f, &region->y) ||
        !SkeletonJson_Float(value, place, "scale_x", 1.0f, &region->scaleX) ||
        !SkeletonJson_Float(value, place, "scale_y", 1.0f, &region->scaleY) ||
        !SkeletonJson_Float(value, place, "rotation", 0.0f, &region->rotation) ||
        !SkeletonJson_Float(value, place, "width", region->width, &region->width) ||
        !SkeletonJson_Float(value, place, "height", region->height, &region->height) ||
        !SkeletonJson_Colour(value, place, kColourKeys, kSkeletonWhite, &region->colour))
        return false;
    region->updateOffset();
    return true;
}

// Needs the mesh's points to be read already, since they set the highest index allowed.
bool ReadTriangles(const json_value* value, const JsonPlace& place, MeshAttachment* mesh)
{
    json_value* triangles = nullptr;
    if (!SkeletonJson_Array(value, place, "triangles", &triangles))
        return false;
    const JsonPlace at = place.Key("triangles");
    const int32_t count = json_value_array_length(triangles);
    const int32_t points = mesh->vertexCount / 2;
    if (count == 0 || count % 3 != 0)
        return SkeletonJson_Fail(at, "needs three indices per triangle, not %d", count);
    mesh->triangles = SKELETON_NEW_ARRAY(uint16_t, count);
    if (!mesh->triangles)
        return SkeletonJson_Fail(at, "out of memory");
    // Holds the number of indices, not of triangles: 6 for a quad of two triangles.
    mesh->triangleCount = count;
    for (int32_t i = 0; i < count; ++i) {
        const json_value* index = json_value_array_get(triangles, i);
        const json_type type = json_value_get_type(index);
        // Anything that is not a number becomes -1, so the range test below refuses it too.
        const double number = type == json_type_int || type == json_type_double ? json_value_get_double(index) : -1;
        // The negated form also refuses NaN, and the cast runs only for numbers in range. With 4
        // points, 0 to 3 pass, 4 is out of range, and 2.5 fails because it differs from 2.
        if (!(number >= 0 && number < points) || number != double(int32_t(number)))
            return SkeletonJson_Fail(at.At(i), "must be a point index from 0 to %d", points - 1);
        mesh->triangles[i] = uint16_t(number);
    }
    return true;
}

// Reads the points first, because both the texture coordinates and the triangles are checked
// against their number.
bool ReadMesh(const json_value* value, const JsonPlace& place, MeshAttachment* mesh)
{
    if (!ReadPoints(value, place, 3, mesh))
        return false;
    if (mesh->vertexCount / 2 > kMostMeshPoints)
        return SkeletonJson_Fail(place.Key("vertices"), "holds more than %d points", kMostMeshPoints);
    json_value* coordinates = nullptr;
    if (!SkeletonJson_Array(value, place, "texture_coordinates", &coordinates))
        return false;
    const JsonPlace at = place.Key("texture_coordinates");
    // Both counts are in numbers, not pairs: 4 points need 8 coordinates.
    if (json_value_array_length(coordinates) != mesh->vertexCount)
        return SkeletonJson_Fail(at, "needs one u, v pair per point: %d numbers, not %d", mesh->vertexCount,
                                 json_value_array_length(coordinates));
    int32_t count = 0;
    if (!SkeletonJson_Floats(coordinates, at, &mesh->regionUVs, &count))
        return false;
    // The mesh keeps two sets, regionUVs as the JSON gives them and uvs for
    // MeshAttachment_UpdateUVs, so this array must exist before that call.
    mesh->uvs = SKELETON_NEW_ARRAY(float, count);
    if (!mesh->uvs)
        return SkeletonJson_Fail(at, "out of memory");
    MeshAttachment_UpdateUVs(mesh);
    return ReadTriangles(value, place, mesh) &&
        SkeletonJson_Colour(value, place, kColourKeys, kSkeletonWhite, &mesh->colour);
}

// The end slot is optional, but a name that is given must match a slot. The lookup works here
// because Read fills the slot table before the skins.
bool ReadClipping(const SkeletonJsonReader& reader, const json_value* value, const JsonPlace& place,
                  ClippingAttachment* clipping)
{
    const char* end = nullptr;
    if (!ReadPoints(value, place, 3, clipping) || !SkeletonJson_Text(value, place, "end", &end))
        return false;
    if (!end)
        return true;
    clipping->endSlot = SkeletonData_FindSlot(reader.data, end);
    return clipping->endSlot ? true : SkeletonJson_Fail(place.Key("end"), "no slot \"%s\"", end);
}

// Relies on the loader having made an object whose real class matches its type field, as the casts
// are not checked.
bool ReadBody(const SkeletonJsonReader& reader, const json_value* value, const JsonPlace& place, Attachment* attachment)
{
    switch (attachment->type) {
    case ATTACHMENT_REGION:
        return ReadRegion(value, place, static_cast<RegionAttachment*>(attachment));
    case ATTACHMENT_MESH:
        return ReadMesh(value, place, static_cast<MeshAttachment*>(attachment));
    case ATTACHMENT_BOUNDING_BOX:
        return ReadPoints(value, place, 3, static_cast<VertexAttachment*>(attachment));
    case ATTACHMENT_CLIPPING:
        return ReadClipping(reader, value, place, static_cast<ClippingAttachment*>(attachment));
    case ATTACHMENT_POINT:
    case ATTACHMENT_PATH:
        return true;
    }
    return true;
}

}  // namespace

// The attachment reaches *out only when it was read whole. On failure it is disposed of here and
// *out is left alone, so the caller has nothing to free.
bool SkeletonJson_ReadAttachment(SkeletonJsonReader& reader, const json_value* value, const JsonPlace& place,
                                 const char* name, Attachment** out)
{
    AttachmentType type = ATTACHMENT_REGION;
    const char* path = nullptr;
    if (!ReadType(value, place, &type) || !SkeletonJson_Text(value, place, "path", &path))
        return false;
    // Without a path the name serves as both: an entry "hand" asks the loader for name "hand" and
    // path "hand".
    Attachment* attachment = AttachmentLoader_NewAttachment(reader.loader, type, name, path ? path : name);
    // Wraps the loader's own error in this place; passing the last-error text works because
    // SkeletonJson_Fail formats its arguments before it writes a new error.
    if (!attachment)
        return SkeletonJson_Fail(place.Key("path"), "%s", Skeleton_LastErrorText());
    if (!ReadBody(reader, value, place, attachment)) {
        Attachment_Dispose(attachment);
        return false;
    }
    *out = attachment;
    return true;
}
