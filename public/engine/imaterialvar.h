// A variable of a material ("$basetexture", "$color", ...): a typed value the
// material's shader reads when it draws. A variable the material did not
// define is undefined until something gives it a value; each setter makes it
// the type it sets.
#pragma once

class ITexture;

// The variable type codes; the numbers are fixed.
enum MaterialVarType_t
{
	MATERIAL_VAR_TYPE_FLOAT = 0,
	MATERIAL_VAR_TYPE_STRING = 1,
	MATERIAL_VAR_TYPE_VECTOR = 2,
	MATERIAL_VAR_TYPE_TEXTURE = 3,
	MATERIAL_VAR_TYPE_INT = 4,
	MATERIAL_VAR_TYPE_FOURCC = 5,
	MATERIAL_VAR_TYPE_UNDEFINED = 6,
	MATERIAL_VAR_TYPE_MATRIX = 7,
};

class IMaterialVar
{
public:
	// A vector holds at most four components; a matrix sixteen floats, row
	// after row.
	static constexpr int MAX_VECTOR_SIZE = 4;

	virtual const char *GetName() const = 0;
	virtual MaterialVarType_t GetType() const = 0;
	// Components of a vector variable (1 to 4); 0 for other types.
	virtual int VectorSize() const = 0;

	// Reads convert: a float of an integer, the first component of a vector,
	// 0 for a texture, a matrix or an undefined variable.
	virtual float GetFloatValue() const = 0;
	virtual int GetIntValue() const = 0;
	// Copies count components (a float or an integer is repeated; missing
	// components read 0); count is clamped to 0..4.
	virtual void GetVecValue(float *values, int count) const = 0;
	virtual const char *GetStringValue() const = 0;
	// The texture of a texture variable, else null.
	virtual ITexture *GetTextureValue() const = 0;
	// The 16 floats of a matrix variable, row after row (identity for any other
	// type).
	virtual void GetMatrixValue(float *values16) const = 0;

	virtual void SetFloatValue(float value) = 0;
	virtual void SetIntValue(int value) = 0;
	// count is clamped to 1..4.
	virtual void SetVecValue(const float *values, int count) = 0;
	virtual void SetVecValue(float x, float y, float z) = 0;
	virtual void SetStringValue(const char *value) = 0;
	// The variable holds a counted reference to the texture (null clears it).
	virtual void SetTextureValue(ITexture *texture) = 0;
	virtual void SetMatrixValue(const float *values16) = 0;

protected:
	~IMaterialVar() = default;
};
