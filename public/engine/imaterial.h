// A material of the engine's material system: a shader and its variables.
// Holders keep it alive through its reference count. The operations past the
// counts have bodies that answer as a material with nothing in it.
#pragma once

class IMaterialVar;

// Material flag bits (SetMaterialVarFlag).
enum MaterialVarFlags_t
{
	MATERIAL_VAR_DEBUG = 0x1,
	MATERIAL_VAR_NO_DEBUG_OVERRIDE = 0x2,
	MATERIAL_VAR_NO_DRAW = 0x4,
	MATERIAL_VAR_VERTEXCOLOR = 0x10,
	MATERIAL_VAR_VERTEXALPHA = 0x20,
	MATERIAL_VAR_SELFILLUM = 0x40,
	MATERIAL_VAR_ADDITIVE = 0x80,
	MATERIAL_VAR_ALPHATEST = 0x100,
	MATERIAL_VAR_ZNEARER = 0x400,
	MATERIAL_VAR_MODEL = 0x800,
	MATERIAL_VAR_FLAT = 0x1000,
	MATERIAL_VAR_NOCULL = 0x2000,
	MATERIAL_VAR_NOFOG = 0x4000,
	MATERIAL_VAR_IGNOREZ = 0x8000,
	MATERIAL_VAR_DECAL = 0x10000,
	MATERIAL_VAR_WIREFRAME = 0x10000000,
	MATERIAL_VAR_TRANSLUCENT = 0x200000,
	MATERIAL_VAR_NO_DECALS = 0x4000000,
};

class IMaterial
{
public:
	virtual void IncrementReferenceCount() = 0;
	virtual void DecrementReferenceCount() = 0;

	virtual const char *GetName() const { return ""; }
	virtual const char *GetTextureGroupName() const { return ""; }
	// The material's variable of that name. A name the material lacks still
	// answers a variable (undefined until set, kept with the material) and
	// sets *found false; complain then prints a warning naming both. Null only
	// for a null or empty name.
	virtual IMaterialVar *FindVar(const char *name, bool *found, bool complain = true)
	{
		if (found)
			*found = false;
		return nullptr;
	}
	// The shader that draws the material ("Unlit", "Modulate", "Wireframe",
	// "Refract" or a shader library's name).
	virtual const char *GetShaderName() const { return ""; }
	virtual void SetShader(const char *shaderName) {}
	virtual void SetMaterialVarFlag(MaterialVarFlags_t flag, bool on) {}
	virtual bool GetMaterialVarFlag(MaterialVarFlags_t flag) const { return false; }
	// True for the material answered in place of one that failed to load.
	virtual bool IsErrorMaterial() const { return false; }
	// The size of the base texture (0 without one).
	virtual int GetMappingWidth() { return 0; }
	virtual int GetMappingHeight() { return 0; }
	// Material pages: whether the material is a rectangle of a larger page
	// material, that page, and the rectangle's offset and scale on the page
	// (u, v; fractions of the page).
	virtual bool InMaterialPage() { return false; }
	virtual IMaterial *GetMaterialPage() { return nullptr; }
	virtual void GetMaterialOffset(float *offset) { offset[0] = offset[1] = 0.0f; }
	virtual void GetMaterialScale(float *scale) { scale[0] = scale[1] = 1.0f; }
	// Whether drawing the material reads a copy of the frame: the
	// "_rt_PowerOfTwoFB" texture (refraction) or the "_rt_FullFrameFB" one.
	virtual bool NeedsPowerOfTwoFrameBufferTexture() { return false; }
	virtual bool NeedsFullFrameBufferTexture() { return false; }
	// The frames of its animated base texture ("$frames"; 1 when not
	// animated).
	virtual int GetNumAnimationFrames() { return 1; }
	// Rebuilds the render state after a variable that decides it changed
	// (a sprite's render mode).
	virtual void RecomputeStateSnapshots() {}
	// Multiplies what the material draws by a colour (each 0..1).
	virtual void ColorModulate(float r, float g, float b) {}

protected:
	~IMaterial() = default;
};
