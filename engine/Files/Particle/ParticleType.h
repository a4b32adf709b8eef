// Particle types: the recipes particles are made from, kept in one table by
// slot index. Every function taking an index ignores an index outside the
// table or an empty slot; setters store what they are given, unchecked.
#pragma once

#include <cstdint>

constexpr int32_t PARTICLE_SHAPE_COUNT = 14;

// Colour modes: which colour words a particle's colour comes from.
enum ParticleColourMode : int32_t {
    PARTICLE_COLOUR_ONE = 0,
    PARTICLE_COLOUR_TWO = 1,
    PARTICLE_COLOUR_THREE = 2,
    PARTICLE_COLOUR_RGB = 3,
    PARTICLE_COLOUR_HSV = 4,
    PARTICLE_COLOUR_MIX = 5,
};

struct ParticleType {
    int32_t sprite;
    bool animate;
    bool stretch;
    bool randomFrame;
    int32_t shape;
    float sizeMin;
    float sizeMax;
    float sizeIncrement;
    float sizeWiggle;
    float xScale;
    float yScale;
    int32_t lifeMin;
    int32_t lifeMax;
    int32_t deathType;
    int32_t deathCount;  // -n: one particle with chance 1/n
    int32_t stepType;
    int32_t stepCount;  // -n: one particle with chance 1/n
    float speedMin;
    float speedMax;
    float speedIncrement;
    float speedWiggle;
    float directionMin;
    float directionMax;
    float directionIncrement;
    float directionWiggle;
    float gravityAmount;
    float gravityDirection;
    float orientationMin;
    float orientationMax;
    float orientationIncrement;
    float orientationWiggle;
    bool orientationRelative;
    int32_t colourMode;
    int32_t colours[6];  // words 1 to 6, their meaning by the colour mode
    float alpha1;  // at birth
    float alpha2;  // at half life
    float alpha3;  // at the end of life
    bool additive;
};

// Set once the built-in effects have made their types; forgotten with the types.
extern bool g_EffectTypesMade;

// The type in a slot, or null.
ParticleType* ParticleType_Get(int32_t index);
// The lowest empty slot, the table growing by one when full; the new index.
int32_t ParticleType_Create();
// Empties the slot and starts its next generation: the particles made with
// the type keep to no later type of the slot. When the generations of a
// slot come round again, the particles of the slot are removed.
void ParticleType_Destroy(int32_t index);
// The generation of the slot's type; 0 outside the table.
uint16_t ParticleType_Generation(int32_t index);
bool ParticleType_Exists(int32_t index);
// The defaults, except the additive flag and colour words 4 to 6.
void ParticleType_Clear(int32_t index);
void ParticleType_DestroyAll();
// The number of types; the highest index in use (-1 for none) and the table length.
int32_t ParticleType_GetCounts(int32_t* lastIndex, int32_t* length);

// Sets the shape and drops the sprite.
void ParticleType_SetShape(int32_t index, int32_t shape);
void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSize(int32_t index, float min, float max, float increment, float wiggle);
void ParticleType_SetScale(int32_t index, float xScale, float yScale);
void ParticleType_SetLife(int32_t index, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t index, int32_t count, int32_t type);
void ParticleType_SetDeath(int32_t index, int32_t count, int32_t type);
void ParticleType_SetSpeed(int32_t index, float min, float max, float increment, float wiggle);
void ParticleType_SetDirection(int32_t index, float min, float max, float increment, float wiggle);
void ParticleType_SetOrientation(int32_t index, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t index, float amount, float direction);
void ParticleType_SetColour1(int32_t index, int32_t colour);
void ParticleType_SetColour2(int32_t index, int32_t colour1, int32_t colour2);
void ParticleType_SetColour3(int32_t index, int32_t colour1, int32_t colour2, int32_t colour3);
void ParticleType_SetColourRGB(int32_t index, int32_t redMin, int32_t redMax, int32_t greenMin, int32_t greenMax,
                               int32_t blueMin, int32_t blueMax);
void ParticleType_SetColourHSV(int32_t index, int32_t hueMin, int32_t hueMax, int32_t saturationMin,
                               int32_t saturationMax, int32_t valueMin, int32_t valueMax);
void ParticleType_SetColourMix(int32_t index, int32_t colour1, int32_t colour2);
// All three alphas.
void ParticleType_SetAlpha1(int32_t index, float alpha);
// Alpha 2 is halfway between the two.
void ParticleType_SetAlpha2(int32_t index, float alpha1, float alpha3);
void ParticleType_SetAlpha3(int32_t index, float alpha1, float alpha2, float alpha3);
void ParticleType_SetBlend(int32_t index, bool additive);
