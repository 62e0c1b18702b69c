// Dynamic props: props that do not move by physics but play their model's
// animations (machines, signs, flags). "prop_dynamic" (also "dynamic_prop"
// and "prop_dynamic_override") plays a default or named sequence, may pick
// random idle animations, fires "OnAnimationBegun" and "OnAnimationDone",
// can be hidden and can stop colliding. A model with a "bone_followers"
// block is not solid itself; its followers keep the named bones solid.
// "prop_dynamic_ornament" bone-merges onto another entity.
//
// The cheat commands "prop_dynamic_create" (a prop on the surface the player
// looks at) and "ent_rotate" (turns the entity under the aim) live here too.
#pragma once

#include <string>
#include <vector>

#include "server/physics/props.h"

// Spawn flags of dynamic props.
#define SF_DYNAMICPROP_USEHITBOX_FOR_RENDERBOX 0x40
#define SF_DYNAMICPROP_NO_VPHYSICS 0x80
#define SF_DYNAMICPROP_DISABLE_COLLISION 0x100

class CDynamicProp : public CBreakableProp
{
public:
	typedef CBreakableProp BaseClass;
	DECLARE_DATADESC();

	CDynamicProp();

	const char *GetDeclaredClassName() override { return "CDynamicProp"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CDynamicProp"; }
	bool CollidesWithGroup(int collisionGroup, int contentsMask) const override;
	void SpawnEntity() override;
	void AfterRestore() override;
	void PrepareForRemoval() override;
	bool BuildPhysicsObject() override;
	void OnAnimEvent(AnimEvent *event) override;
	bool OverridesPropData() override;
	IPhysicsObject *PhysicsObjectForBreak() override { return PhysicsObject(); }

	// Starts the named sequence and fires "OnAnimationBegun"; an unknown name
	// prints a message and falls back to sequence 0.
	void PlayAnimationByName(const char *name);
	// Starts the sequence now, or keeps it pending until its data is loaded.
	void PlaySequence(int sequence);

	void AnimThink();

	void InputSetAnimation(inputdata_t &data);
	void InputSetDefaultAnimation(inputdata_t &data);
	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputEnableCollision(inputdata_t &data) { m_bDisableCollisions = false; }
	void InputDisableCollision(inputdata_t &data) { m_bDisableCollisions = true; }

	// The bones the model's "bone_followers" block names (the followers that
	// keep them solid are made by the physics code).
	const std::vector<std::string> &BoneFollowerNames() const { return m_BoneFollowerNames; }

	string_t m_iszDefaultAnim = nullptr;
	bool m_bRandomAnimator = false;
	float m_flNextRandAnim = 0.0f;
	float m_flMinRandAnimTime = 0.0f;
	float m_flMaxRandAnimTime = 0.0f;
	bool m_bStartDisabled = false;
	bool m_bUseHitboxesForRenderBox = false;
	short m_nPendingSequence = -1;
	bool m_bDisableCollisions = false;  // not saved
	CBaseEntityOutput m_pOutputAnimBegun;
	CBaseEntityOutput m_pOutputAnimOver;

private:
	void StartSequenceNow(int sequence);
	std::vector<std::string> m_BoneFollowerNames;  // not saved
};

DECLARE_SEND_TABLE(DT_DynamicProp)

// "prop_dynamic_ornament": a hidden dynamic prop that shows itself bone-merged
// onto the entity "SetAttached" (or "InitialOwner") names.
class COrnamentProp : public CDynamicProp
{
public:
	typedef CDynamicProp BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "COrnamentProp"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;

	void AttachToNamed(const char *name, CBaseEntity *activator, CBaseEntity *caller);
	void InputSetAttached(inputdata_t &data);
	void InputDetach(inputdata_t &data);

	string_t m_initialOwner = nullptr;

private:
	void HideDetached();
};

// The orientation a prop made on a surface of this normal takes: its up axis
// the normal.
QAngle SurfaceOrientation(const Vector &normal);
