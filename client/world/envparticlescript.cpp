/*
 * Keeps sprites glued to the attachments of an animated model, driven by the model's animation
 * events. CreateSprite adds a particle to the binding, while the two destroy methods only set a
 * particle's attachment to -1. StepParticles later frees the marked particles and moves the rest,
 * and DrawParticles turns them into quads. The creating update attaches the binding to the
 * particle manager, and the destructor detaches it.
 */
#include "client/world/envparticlescript.h"

#include <cstddef>
#include <cstdio>
#include <new>
#include <typeinfo>

#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/effecthelpers.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_ParticleScriptProps[3];
ReceivePropTable s_ParticleScriptTable;

struct EnvParticleScriptTables
{
	// Entry 0 is a placeholder: Setup gets p + 1 and n - 1, so the table holds two of the three
	// entries. The array size must match the number of props made here.
	EnvParticleScriptTables()
	{
		ReceiveProp *p = s_ParticleScriptProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flSequenceScale",
			static_cast<int>(offsetof(C_EnvParticleScript, m_flSequenceScale)), 4);
		s_ParticleScriptTable.Setup(p + 1, n - 1, "DT_EnvParticleScript");
	}
} s_EnvParticleScriptTables;

CClientClassRecord s_EnvParticleScriptClass("CEnvParticleScript", CreateNetworkedEntityOf<C_EnvParticleScript>,
	nullptr, &s_ParticleScriptTable);

// The return converts to the second base class, which adjusts the pointer; a failed allocation
// stays null through that conversion.
IParticleEffect *CreateParticleScriptEffect()
{
	C_EnvParticleScript *script = new (std::nothrow) C_EnvParticleScript;
	return script;
}

CParticleEffectFactoryRegistration s_ParticleScriptFactory(typeid(C_EnvParticleScript).name(),
	CreateParticleScriptEffect);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_EnvParticleScript, s_EnvParticleScriptClass, s_ParticleScriptTable)

C_EnvParticleScript::~C_EnvParticleScript()
{
	// The binding is a member, so the manager has to let go of it before its storage disappears.
	if (CParticleMgr *manager = m_ParticleEffect.GetManager())
		manager->DetachEffect(&m_ParticleEffect);
}

void C_EnvParticleScript::BeforeDataChange(int updateType)
{
	BaseClass::BeforeDataChange(updateType);
	// Taken before the new values arrive, so that OnDataChanged can tell a changed sequence from a
	// repeated one.
	m_nSequenceBeforeUpdate = GetSequence();
}

void C_EnvParticleScript::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		ParticleMgr()->AttachEffect(&m_ParticleEffect, this);
	if (GetSequence() != m_nSequenceBeforeUpdate)
		DestroyAllSprites();
}

void C_EnvParticleScript::OnAnimEvent(const Vector &origin, const QAngle &angles, int event, const char *options)
{
	char first[256];
	char second[256];
	switch (event)
	{
	case kEventCreateSprite:
		// The width 255 leaves room for the terminator in each 256-byte buffer. Both words must be
		// read, otherwise the event does nothing and still does not reach the base class.
		if (options && std::sscanf(options, "%255s %255s", first, second) == 2)
			CreateSprite(first, second);
		return;
	case kEventDestroySprites:
		if (options && std::sscanf(options, "%255s", first) == 1)
			DestroySprites(first);
		return;
	default:
		BaseClass::OnAnimEvent(origin, angles, event, options);
	}
}

Vector C_EnvParticleScript::SpritePosition(int attachment)
{
	Vector position(0.0f, 0.0f, 0.0f);
	QAngle angles;
	GetAttachmentPlacement(attachment, position, angles);
	if (m_flSequenceScale != 1.0f)
	{
		// Scales the offset, not the position: with the origin at x = 100, the attachment at x =
		// 110 and a scale of 2, the sprite lands at x = 120.
		const Vector origin = GetAbsoluteOrigin();
		position = origin + (position - origin) * m_flSequenceScale;
	}
	return position;
}

void C_EnvParticleScript::CreateSprite(const char *attachmentName, const char *spriteName)
{
	// The look-up answers below 1 for a name the model lacks.
	const int attachment = FindAttachment(attachmentName);
	if (attachment < 1)
		return;
	const ParticleMaterialHandle material = ParticleMgr()->FindMaterial(spriteName);
	auto *sprite = static_cast<ScriptParticle *>(m_ParticleEffect.NewParticle(sizeof(ScriptParticle), material));
	if (!sprite)
		return;

	float size = kDefaultSpriteSize;
	if (IMaterial *spriteMaterial = ParticleMaterialOf(material))
	{
		bool found = false;
		IMaterialVar *var = spriteMaterial->FindVar("$spritesize", &found, false);
		if (found && var)
			size = var->GetFloatValue();
	}
	// The margin only grows: sizes 100, 40 and 150 in turn set it to 100, then 150. Removing
	// sprites does not lower it.
	if (size > m_flLargestSpriteSize)
	{
		m_flLargestSpriteSize = size;
		m_ParticleEffect.SetRenderMargin(size);
	}
	sprite->m_iAttachment = attachment;
	sprite->m_flSize = size;
	// Placed at once, so the sprite has a valid position even before its first step.
	sprite->m_Pos = SpritePosition(attachment);
}

void C_EnvParticleScript::DestroySprites(const char *attachmentName)
{
	const int attachment = FindAttachment(attachmentName);
	if (attachment < 1)
		return;
	// Collected particles are marked, not freed, because freeing goes through the cursor in
	// StepParticles. Valid attachments start at 1, so -1 cannot clash with one.
	ParticleHeader *all[kMaxParticles];
	const int count = m_ParticleEffect.CollectParticles(kMaxParticles, all);
	for (int i = 0; i < count; ++i)
	{
		auto *sprite = static_cast<ScriptParticle *>(all[i]);
		if (sprite->m_iAttachment == attachment)
			sprite->m_iAttachment = -1;
	}
}

void C_EnvParticleScript::DestroyAllSprites()
{
	ParticleHeader *all[kMaxParticles];
	const int count = m_ParticleEffect.CollectParticles(kMaxParticles, all);
	for (int i = 0; i < count; ++i)
		static_cast<ScriptParticle *>(all[i])->m_iAttachment = -1;
}

void C_EnvParticleScript::StepParticles(ParticleSimulateCursor *cursor)
{
	for (auto *sprite = static_cast<ScriptParticle *>(cursor->GetFirst()); sprite;
		 sprite = static_cast<ScriptParticle *>(cursor->GetNext()))
	{
		// The successor is stored before the sprite may be freed, so the walk does not depend on a
		// freed particle's link.
		cursor->m_pNextParticle = sprite->m_pNext;
		if (sprite->m_iAttachment == -1)
			cursor->FreeParticle(sprite);
		else
			sprite->m_Pos = SpritePosition(sprite->m_iAttachment);
	}
}

void C_EnvParticleScript::DrawParticles(ParticleRenderCursor *cursor)
{
	const Matrix4x4 &modelView = m_ParticleEffect.GetManager()->m_mModelView;
	const Vector white(1.0f, 1.0f, 1.0f);
	for (auto *sprite = static_cast<ScriptParticle *>(cursor->GetFirst()); sprite;)
	{
		Vector viewPosition;
		ModelViewTransform(modelView, sprite->m_Pos, viewPosition);
		DrawRotatedParticleQuad(cursor->GetDrawContext(), viewPosition, white, 1.0f, sprite->m_flSize, 0.0f);
		// The cursor takes the view-space depth of the sprite just drawn, so the advance sits in
		// the body, where that depth is known.
		sprite = static_cast<ScriptParticle *>(cursor->GetNext(viewPosition.z));
	}
}
