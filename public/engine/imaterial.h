// A material of the engine's material system. Holders keep it alive through
// its reference count.
#pragma once

class IMaterial
{
public:
	virtual void IncrementReferenceCount() = 0;
	virtual void DecrementReferenceCount() = 0;

protected:
	~IMaterial() = default;
};
