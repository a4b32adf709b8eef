// The particle type setters: each stores its arguments as given.
#include "Files/Particle/ParticleType.h"

#include <initializer_list>

namespace {

// Writes the mode and then the words from the front of colours, so words past the end of the list
// keep what an earlier setter left: SetColour2 after SetColourRGB replaces words 1 and 2 and
// leaves 3 to 6. The list may hold at most six words, the length of the array, as the copy does
// not count them.
void ParticleTypeSet_Colours(int32_t index, int32_t mode, std::initializer_list<int32_t> words)
{
    ParticleType* type = ParticleType_Get(index);
    if (!type)
        return;
    type->colourMode = mode;
    int32_t* word = type->colours;
    for (int32_t value : words)
        *word++ = value;
}

}  // namespace

void ParticleType_SetShape(int32_t index, int32_t shape)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        type->shape = shape;
        // With -1 here the type has no sprite. SetSprite does not touch the shape in return, so
        // the shape set here outlasts a later sprite.
        type->sprite = -1;
    }
}

void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        type->sprite = sprite;
        type->animate = animate;
        type->stretch = stretch;
        type->randomFrame = random;
    }
}

void ParticleType_SetSize(int32_t index, float min, float max, float increment, float wiggle)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        // Particle_Init draws the birth size between these two. A max not above min gives min each
        // time: 2 and 1 make every newborn size 2.
        type->sizeMin = min;
        type->sizeMax = max;
        type->sizeIncrement = increment;
        type->sizeWiggle = wiggle;
    }
}

void ParticleType_SetScale(int32_t index, float xScale, float yScale)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        type->xScale = xScale;
        type->yScale = yScale;
    }
}

void ParticleType_SetLife(int32_t index, int32_t min, int32_t max)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        // The life is drawn between the two as a float and then converted to an integer. A life
        // below 1 keeps the particle on the birth branch of Particle_ComputeColourOfType, so its
        // colour does not blend with age.
        type->lifeMin = min;
        type->lifeMax = max;
    }
}

// The count comes before the type in the parameters but after it in the struct. Both are int32_t,
// so a call with the two swapped still compiles.
void ParticleType_SetStep(int32_t index, int32_t count, int32_t stepType)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        type->stepCount = count;
        type->stepType = stepType;
    }
}

void ParticleType_SetDeath(int32_t index, int32_t count, int32_t deathType)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        // A negative count is a chance: -4 stands for one particle in one case out of four.
        type->deathCount = count;
        type->deathType = deathType;
    }
}

void ParticleType_SetSpeed(int32_t index, float min, float max, float increment, float wiggle)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        // Min and max matter at birth only, when Particle_Init draws the speed once; changing them
        // later does not alter the speed a particle was born with.
        type->speedMin = min;
        type->speedMax = max;
        type->speedIncrement = increment;
        type->speedWiggle = wiggle;
    }
}

void ParticleType_SetDirection(int32_t index, float min, float max, float increment, float wiggle)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        // Drawn once at birth as well, straight after the speed; swapping the two draws would
        // change what a seeded game makes.
        type->directionMin = min;
        type->directionMax = max;
        type->directionIncrement = increment;
        type->directionWiggle = wiggle;
    }
}

void ParticleType_SetOrientation(int32_t index, float min, float max, float increment, float wiggle, bool relative)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        // The range of the angle a particle is born with.
        type->orientationMin = min;
        type->orientationMax = max;
        type->orientationIncrement = increment;
        type->orientationWiggle = wiggle;
        type->orientationRelative = relative;
    }
}

void ParticleType_SetGravity(int32_t index, float amount, float direction)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        type->gravityAmount = amount;
        type->gravityDirection = direction;
    }
}

void ParticleType_SetColour1(int32_t index, int32_t colour)
{
    ParticleTypeSet_Colours(index, PARTICLE_COLOUR_ONE, {colour});
}

void ParticleType_SetColour2(int32_t index, int32_t colour1, int32_t colour2)
{
    // The first colour is the one at birth, the second is reached when the age equals the life.
    ParticleTypeSet_Colours(index, PARTICLE_COLOUR_TWO, {colour1, colour2});
}

void ParticleType_SetColour3(int32_t index, int32_t colour1, int32_t colour2, int32_t colour3)
{
    // The middle colour is reached at half life.
    ParticleTypeSet_Colours(index, PARTICLE_COLOUR_THREE, {colour1, colour2, colour3});
}

void ParticleType_SetColourRGB(int32_t index, int32_t redMin, int32_t redMax, int32_t greenMin, int32_t greenMax,
                               int32_t blueMin, int32_t blueMax)
{
    // Min and max of each channel must stay side by side, in this order: ParticleColour_Channel
    // reads a pair at words 0, 2 and 4.
    ParticleTypeSet_Colours(index, PARTICLE_COLOUR_RGB, {redMin, redMax, greenMin, greenMax, blueMin, blueMax});
}

void ParticleType_SetColourHSV(int32_t index, int32_t hueMin, int32_t hueMax, int32_t saturationMin,
                               int32_t saturationMax, int32_t valueMin, int32_t valueMax)
{
    // The same layout of pairs as for RGB, so one channel draw serves both modes.
    ParticleTypeSet_Colours(index, PARTICLE_COLOUR_HSV,
                            {hueMin, hueMax, saturationMin, saturationMax, valueMin, valueMax});
}

void ParticleType_SetColourMix(int32_t index, int32_t colour1, int32_t colour2)
{
    // The mode, not the number of words, tells this from SetColour2: here the blend is a random
    // one made at birth and then kept.
    ParticleTypeSet_Colours(index, PARTICLE_COLOUR_MIX, {colour1, colour2});
}

void ParticleType_SetAlpha1(int32_t index, float alpha)
{
    ParticleType_SetAlpha3(index, alpha, alpha, alpha);
}

void ParticleType_SetAlpha2(int32_t index, float alpha1, float alpha3)
{
    // The midpoint makes the fade one straight line: from 1 to 0 the alpha at half life is 0.5.
    ParticleType_SetAlpha3(index, alpha1, (alpha1 + alpha3) * 0.5f, alpha3);
}

void ParticleType_SetAlpha3(int32_t index, float alpha1, float alpha2, float alpha3)
{
    if (ParticleType* type = ParticleType_Get(index)) {
        type->alpha1 = alpha1;
        type->alpha2 = alpha2;
        type->alpha3 = alpha3;
    }
}

void ParticleType_SetBlend(int32_t index, bool additive)
{
    if (ParticleType* type = ParticleType_Get(index))
        type->additive = additive;
}
