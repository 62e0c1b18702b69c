// The map's static props, as the server and the client see them.
#pragma once

#include "tier1/vector.h"

#define STATICPROPMGR_SERVER_INTERFACE_VERSION "StaticPropMgrServer002"
#define STATICPROPMGR_CLIENT_INTERFACE_VERSION "StaticPropMgrClient004"

class ICollideable;
class IClientRenderable;
struct CTraceResult;
class IHandleEntity;
class IPhysicsEnvironment;
class IVPhysicsKeyHandler;

class IStaticPropMgrServer
{
public:
	// Whether the handle entity is one of the map's static props (which have
	// no entity). The body answers as an engine without static props does.
	virtual bool IsStaticProp(IHandleEntity *handle) const { return false; }

protected:
	~IStaticPropMgrServer() = default;
};

// The client's view of the static props.
class IStaticPropMgrClient
{
public:
	// Makes the physics objects of the map's static props in the client's
	// environment, the key handler supplying the defaults of their "solid"
	// blocks. The body answers as an engine without static props does.
	virtual void CreateVPhysicsRepresentations(IPhysicsEnvironment *environment, IVPhysicsKeyHandler *defaults,
		void *gameData)
	{
	}

	// Draws a list of static props' renderables in one batch, and works out
	// each prop's fade for a view from the origin with a field-of-view scale
	// (-1: no fading). The bodies answer as an engine without static props.
	virtual void DrawStaticProps(IClientRenderable *const *props, int count, bool translucent) {}
	virtual void ComputePropOpacity(const Vector &viewOrigin, float factor) {}
	// The collision object of the static prop numbered index (0 first); null
	// for a number the map has no prop for.
	virtual ICollideable *GetStaticProp(int index) { return nullptr; }
	// Puts a decal on the static prop numbered index along the ray from start
	// to end, tracing the ray against the prop into trace first when asked; a
	// number the map has no prop for places nothing and leaves the trace as
	// it was. The bodies answer as an engine without static props.
	virtual void AddDecalToStaticProp(const Vector &start, const Vector &end, int index, int decalIndex,
		bool doTrace, CTraceResult &trace)
	{
	}
	// The light on the static prop numbered index where the trace hit it and
	// its material's base colour there (0..1 each).
	// Shadows on static props: one more on a prop, or none any more.
	virtual void AddShadowToStaticProp(unsigned short shadow, IClientRenderable *prop) {}
	virtual void RemoveAllShadowsFromStaticProp(IClientRenderable *prop) {}
	virtual void GetStaticPropMaterialColorAndLighting(const CTraceResult *trace, int index, Vector &diffuseLight,
		Vector &baseColour)
	{
		diffuseLight.Init(1.0f, 1.0f, 1.0f);
		baseColour.Init(1.0f, 1.0f, 1.0f);
	}

protected:
	~IStaticPropMgrClient() = default;
};
