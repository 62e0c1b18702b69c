// Gamma and colour tables: conversions between linear light, gamma-encoded
// screen and texture values, overbright lightmap values and the compact
// shared-exponent colour. InitMathLibrary builds the tables once.
#pragma once

#include "tier0/platform.h"

struct Vector;

extern uint8 TextureGammaTable[256];
extern int LinearToScreenTable[1024];
extern float TextureToLinearTable[256];
extern float LinearToGamma22Table[256];
extern float Gamma22ToLinearTable[256];
extern int LinearToTextureTable[1024];
extern float LightmapToScreenTable[4096];
extern uint8 LightmapToScreenByteTable[4096];
extern float ExponentTable[256];

// Red, green and blue (unsigned) and a signed exponent: (r, g, b) * 2^exponent.
struct ColorRGBExp
{
	uint8 r, g, b;
	int8 exponent;
};

// Fills every table from the settings; all libraries pass 2.2, 2.2, 0 and 2.
void BuildGammaTables(float gamma, float textureGamma, float brightness, int overbrightFactor);
// Fills ExponentTable: entry i is 2^(i - 128) / 255.
void BuildExponentTable();

float Gamma22ToLinear(float x);  // x^2.2
float LinearToGamma22(float x);  // x^(1/2.2)
float GammaToLinear(float x);    // by table; 0 below 0, 1 from 0.95 up
float LinearToGamma(float x);    // by table; 0 below 0, 1 above 1
float TextureToLinear(int i);
int LinearToGammaTable(float x);   // LinearToTextureTable at x * 1023
int LinearToScreenGamma(float x);  // LinearToScreenTable at x * 1023

void ColorRGBExpToLinear(const ColorRGBExp &colour, Vector &out);
void LinearToColorRGBExp(const Vector &linear, ColorRGBExp &colour);
// The number of halvings (positive) or doublings (negative) that bring x into
// [127, 255]; 0 for 0.
int ColorExponentFor(float x);
