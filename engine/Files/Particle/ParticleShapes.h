// The pictures of the fourteen particle shapes: an embedded image of the
// game found by name, else a texture of the runner's own picture.
#pragma once

#include "Files/Particle/ParticleType.h"

struct D3DTexture;
struct EmbeddedImage;

// By shape index; null where the game has no image of that shape.
extern EmbeddedImage* g_ParticleShapeImages[PARTICLE_SHAPE_COUNT];
// By shape index: the textures of built-in images 1 to 14.
extern D3DTexture* g_ParticleShapeTextures[PARTICLE_SHAPE_COUNT];

// Makes the built-in shape textures (once the graphics device exists).
void ParticleShapes_CreateTextures();
// Takes for each shape the first embedded image whose name contains the
// shape's name ("pt_shape_disk" ...), once the embedded images are read.
void ParticleShapes_FindImages();
// Frees the built-in shape textures and forgets the embedded images.
void ParticleShapes_Free();
