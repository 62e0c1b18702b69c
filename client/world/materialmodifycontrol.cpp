/*
 * Lets a server-controlled entity change the materials of the entity it is attached to. A network
 * update stores the command on the control and raises a pending flag; when a material is bound for
 * drawing, its proxy walks the children of the drawn entity, finds the controls and applies them.
 * A control can set a variable from text, play a range of texture frames or move a float between
 * two values. Frame and float commands start timing at the bind that picks them up, which also
 * clears the flag.
 */
#include "client/world/materialmodifycontrol.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/core/entitymaterialproxy.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialvar.h"
#include "engine/itexture.h"
#include "game/clientclass.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "tier1/interface.h"
#include "tier1/strtools.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

ConVar debug_materialmodifycontrol_client("debug_materialmodifycontrol_client", "0");

namespace
{
#define MMC_OFFSET(field) static_cast<int>(offsetof(C_MaterialModifyControl, field))

ReceiveProp s_ControlProps[15];
ReceivePropTable s_ControlTable;

// Runs during static initialisation. The array has to hold exactly as many entries as are made
// here; the first is a placeholder, so Setup gets the 14 after it.
struct ControlTables
{
	ControlTables()
	{
		ReceiveProp *p = s_ControlProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropString(p[n++], "m_szMaterialName", MMC_OFFSET(m_szMaterialName), MATERIAL_MODIFY_STRING_SIZE);
		MakeReceivePropString(p[n++], "m_szMaterialVar", MMC_OFFSET(m_szMaterialVar), MATERIAL_MODIFY_STRING_SIZE);
		MakeReceivePropString(p[n++], "m_szMaterialVarValue", MMC_OFFSET(m_szMaterialVarValue),
			MATERIAL_MODIFY_STRING_SIZE);
		MakeReceivePropIntegerDefault(p[n++], "m_iFrameStart", MMC_OFFSET(m_iFrameStart), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_iFrameEnd", MMC_OFFSET(m_iFrameEnd), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bWrap", MMC_OFFSET(m_bWrap));
		MakeReceivePropFloatDefault(p[n++], "m_flFramerate", MMC_OFFSET(m_flFramerate), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bNewAnimCommandsSemaphore",
			MMC_OFFSET(m_bNewAnimCommandsSemaphore));
		MakeReceivePropFloatDefault(p[n++], "m_flFloatLerpStartValue", MMC_OFFSET(m_flFloatLerpStartValue), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flFloatLerpEndValue", MMC_OFFSET(m_flFloatLerpEndValue), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flFloatLerpTransitionTime",
			MMC_OFFSET(m_flFloatLerpTransitionTime), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bFloatLerpWrap", MMC_OFFSET(m_bFloatLerpWrap));
		MakeReceivePropIntegerDefault(p[n++], "m_nModifyMode", MMC_OFFSET(m_nModifyMode), 4);
		s_ControlTable.Setup(p + 1, n - 1, "DT_MaterialModifyControl");
	}
} s_ControlTables;

CClientClassRecord s_ControlClass("CMaterialModifyControl", CreateNetworkedEntityOf<C_MaterialModifyControl>,
	nullptr, &s_ControlTable);

template <class T>
void *CreateProxy()
{
	// The pointer is converted to the interface type before it becomes void*, because the receiver
	// can only cast it back to that interface, and a base class need not share the object's
	// address. A failed allocation stays null through the cast.
	return static_cast<IMaterialProxy *>(new (std::nothrow) T);
}
InterfaceRegistration s_ModifyProxy(CreateProxy<CMaterialModifyProxy>, "MaterialModify" IMATERIALPROXY_INTERFACE_SUFFIX);
InterfaceRegistration s_ModifyAnimatedProxy(CreateProxy<CMaterialModifyAnimatedProxy>,
	"MaterialModifyAnimated" IMATERIALPROXY_INTERFACE_SUFFIX);

// "[a b c]" or "{r g b}" (bytes scaled to 0..1), 1 to 4 components.
bool ParseVectorText(const char *text, float *values, int &count)
{
	// The opening character decides both the closing one and the scale: "{255 0 0}" gives 1, 0, 0,
	// while "[255 0 0]" keeps 255.
	const char open = text[0];
	const char close = open == '[' ? ']' : open == '{' ? '}' : 0;
	if (!close)
		return false;
	const char *p = text + 1;
	count = 0;
	for (;;)
	{
		while (*p == ' ' || *p == '\t')
			++p;
		if (*p == close)
			break;
		// A fifth component rejects the text instead of being dropped.
		if (count == 4)
			return false;
		char *end = nullptr;
		const float value = strtof(p, &end);
		// strtof that consumes nothing means a stray character or the end of the text, so an
		// unclosed "[1 2" is refused here and the loop cannot run past the terminator.
		if (end == p)
			return false;
		values[count++] = open == '{' ? value / 255.0f : value;
		p = end;
	}
	// Empty brackets and text after the closing one are refused. The values may be partly written
	// by then, so they count only when the result is true.
	return count > 0 && p[1] == 0;
}

// Sets a material variable from text, working out the value's kind as a
// material file's text does: a vector, an integer, a float, a texture (for
// a variable that holds one) or a string.
void SetVarFromText(IMaterialVar *var, const char *text)
{
	float vector[4];
	int count = 0;
	if (ParseVectorText(text, vector, count))
	{
		var->SetVecValue(vector, count);
		return;
	}
	char *end = nullptr;
	// The kinds are tried from the strictest on. "12" is consumed whole and becomes an integer;
	// "12.5" stops strtol at the point and goes on to strtof; "12abc" fails both and ends as a
	// texture name or a string.
	const long integer = strtol(text, &end, 10);
	if (*end == 0 && integer >= INT32_MIN && integer <= INT32_MAX)
	{
		var->SetIntValue(static_cast<int>(integer));
		return;
	}
	const float value = strtof(text, &end);
	if (*end == 0)
	{
		var->SetFloatValue(value);
		return;
	}
	// Only a variable that holds a texture now is given one by name. If no texture is found, the
	// text is stored as a string.
	if (var->GetType() == MATERIAL_VAR_TYPE_TEXTURE && g_pActiveMaterialSystem)
	{
		if (ITexture *texture = g_pActiveMaterialSystem->FindTexture(text, "Other textures", true))
		{
			var->SetTextureValue(texture);
			return;
		}
	}
	var->SetStringValue(text);
}

// Each control among the drawn entity's children, in child order.
template <class Fn>
void ForEachControl(C_BaseEntity *entity, Fn fn)
{
	if (!entity)
		return;
	// Binds run for every draw: the class record tells a control apart
	// without a dynamic cast (nothing derives from the control).
	CClientClassRecord *const controlClass = C_MaterialModifyControl::NetworkClass();
	// Looks at direct children only. The next sibling is read after fn returns, so fn must not
	// unlink or delete the child.
	for (C_BaseEntity *child = entity->GetFirstChildEntity(); child; child = child->GetNextSiblingEntity())
	{
		if (child->GetNetworkClass() == controlClass)
			fn(static_cast<C_MaterialModifyControl *>(child));
	}
}

// Whole frames of time x rate, modulo the count, in the narrowest integers
// that hold the product (beyond any: in doubles; NaN is frame 0).
int FrameAt(float time, float rate, int count)
{
	// For time 2.5, rate 10 and 8 frames the product is 25, and 25 % 8 is frame 1. The count must
	// not be 0, which AnimateFrames checks before calling.
	const double whole = std::trunc(static_cast<double>(time) * static_cast<double>(rate));
	if (std::fabs(whole) < 2147483648.0)
		return static_cast<int32_t>(whole) % count;
	// Below this bound a double still holds whole numbers exactly, so the 64-bit remainder is
	// exact too. NaN fails both comparisons and reaches the last line.
	if (std::fabs(whole) < 9.0e15)
		return static_cast<int>(static_cast<int64_t>(whole) % count);
	return std::isnan(whole) ? 0 : static_cast<int>(std::fmod(whole, static_cast<double>(count)));
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_MaterialModifyControl, s_ControlClass, s_ControlTable)

CClientClassRecord *C_MaterialModifyControl::NetworkClass()
{
	return &s_ControlClass;
}

// The old semaphore has to be saved before the new values are written, because OnDataChanged
// detects a command by comparing the two.
void C_MaterialModifyControl::BeforeDataChange(int updateType)
{
	BaseClass::BeforeDataChange(updateType);
	m_bOldAnimCommandsSemaphore = m_bNewAnimCommandsSemaphore;
}

void C_MaterialModifyControl::OnDataChanged(int updateType)
{
	// The material is looked up at creation only, so a later change of name does not switch it.
	// The flag is raised directly because a new control's semaphore may equal its starting value
	// and show no change.
	if (updateType == DATA_UPDATE_CREATED)
	{
		m_pMaterial = g_pActiveMaterialSystem
						  ? g_pActiveMaterialSystem->FindMaterial(m_szMaterialName, "Other textures", true, nullptr)
						  : nullptr;
		m_bHasNewAnimationCommands = true;
	}
	if (m_bOldAnimCommandsSemaphore != m_bNewAnimCommandsSemaphore)
		m_bHasNewAnimationCommands = true;
}

// ---- Frame animation ----

bool CMaterialModifyAnimatedProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	m_pMaterial = material;
	// A start of -1 means no command has arrived, and AnimateFrames then plays the whole texture
	// with the proxy's own settings.
	m_iFrameStart = -1;
	m_iFrameEnd = -1;
	m_bReachedEnd = false;
	return CBaseAnimatedTextureProxy::Init(material, keyValues);
}

float CMaterialModifyAnimatedProxy::AnimationStartTime(void *boundObject)
{
	return StartTimeOf(BindArgToEntity(boundObject));
}

// Split from AnimationStartTime so that AnimateFrames, which already has the entity, need not look
// it up again.
float CMaterialModifyAnimatedProxy::StartTimeOf(C_BaseEntity *entity)
{
	return entity ? entity->GetAuxFloat() : 0.0f;
}

void CMaterialModifyAnimatedProxy::AnimationWrapped(void *boundObject)
{
	if (C_BaseEntity *entity = BindArgToEntity(boundObject))
		entity->SpareHookN();
}

void CMaterialModifyAnimatedProxy::TakeCommand(C_MaterialModifyControl *control)
{
	// Copies a command once. Without the flag test, each bind would reset the start time and the
	// animation would stay on its first frame.
	if (!control->HasNewAnimationCommands())
		return;
	m_iFrameStart = control->m_iFrameStart;
	m_iFrameEnd = control->m_iFrameEnd;
	m_bCustomWrap = control->m_bWrap;
	m_flCustomFramerate = control->m_flFramerate;
	m_bReachedEnd = false;
	m_flStartTime = Now();
	control->ClearAnimationCommands();
}

void CMaterialModifyAnimatedProxy::OnBind(void *boundObject)
{
	if (!m_pTextureVar || !m_pFrameNumVar || m_pTextureVar->GetType() != MATERIAL_VAR_TYPE_TEXTURE ||
		!m_pTextureVar->GetTextureValue())
		return;
	// The drawn entity is found once a bind.
	C_BaseEntity *entity = BindArgToEntity(boundObject);
	// Commands are taken before the frame is worked out, so a new range shows at this same bind.
	// If several controls have one pending, the last child's wins.
	ForEachControl(entity, [this](C_MaterialModifyControl *control) { TakeCommand(control); });
	AnimateFrames(boundObject, entity);
}

// Callers must have checked the texture variable, its texture value and the frame variable; they
// are used here without a test.
void CMaterialModifyAnimatedProxy::AnimateFrames(void *boundObject, C_BaseEntity *entity)
{
	ITexture *texture = m_pTextureVar->GetTextureValue();
	const int textureFrames = texture->GetNumAnimationFrames();
	int count, offset;
	bool wrap;
	float rate, startTime;
	if (m_iFrameStart == -1)
	{
		count = textureFrames;
		wrap = m_bWrap;
		rate = m_flFrameRate;
		startTime = StartTimeOf(entity);
		offset = 0;
	}
	else
	{
		// To the texture's last frame (its frame count would be one past it).
		if (m_iFrameEnd == -1)
			m_iFrameEnd = textureFrames - 1;
		// Both ends belong to the range: 4 to 9 is 6 frames, with an offset of 4 added back after
		// the remainder.
		count = m_iFrameEnd - m_iFrameStart + 1;
		wrap = m_bCustomWrap;
		rate = m_flCustomFramerate;
		startTime = m_flStartTime;
		offset = m_iFrameStart;
	}
	// A range the server got backwards, or a texture without frames, has
	// nothing to play.
	if (count <= 0)
		return;
	// A finished one-shot animation holds its last frame: the range's end
	// (the texture's last frame without a range).
	const int heldFrame = offset + count - 1;
	// A new command clears m_bReachedEnd, which is how a held animation starts again.
	if (m_bReachedEnd && !wrap)
	{
		m_pFrameNumVar->SetIntValue(heldFrame);
		return;
	}

	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	// A start time ahead of the clock counts as no time passed, so the animation waits on its
	// first frame.
	const float elapsed = std::max(Now() - startTime, 0.0f);
	const float previous = std::max(elapsed - frameTime, 0.0f);
	// The end of a pass shows as a frame number that fell since the previous frame. With range 4
	// to 9 at rate 10, going from 0.55 to 0.65 seconds moves from frame 9 back to 4.
	const int frame = FrameAt(elapsed, rate, count) + offset;
	const int previousFrame = FrameAt(previous, rate, count) + offset;
	if (previousFrame <= frame)
	{
		m_pFrameNumVar->SetIntValue(frame);
		return;
	}
	m_bReachedEnd = true;
	if (wrap)
	{
		AnimationWrapped(boundObject);
		m_pFrameNumVar->SetIntValue(frame);
		return;
	}
	// The end is reported only if the previous frame was still in the first pass. With 6 frames at
	// rate 10, a one-shot first seen at 1.25 seconds is long over, so it takes its held frame
	// without the call.
	if (previous * rate < static_cast<float>(count))
		AnimationWrapped(boundObject);
	m_pFrameNumVar->SetIntValue(heldFrame);
}

// ---- All three modes ----

bool CMaterialModifyProxy::Init(IMaterial *material, KeyValues *)
{
	// No animation keys: frame animation has no variables through this proxy.
	m_pMaterial = material;
	m_flStartValue = -1;
	m_flEndValue = -1;
	return true;
}

void CMaterialModifyProxy::OnBind(void *boundObject)
{
	C_BaseEntity *entity = BindArgToEntity(boundObject);
	ForEachControl(entity, [&](C_MaterialModifyControl *control) {
		// Each control is handled by its own mode, so one entity can carry several kinds at once.
		// The texture checks sit in the animation case because the other modes work without a
		// texture.
		switch (control->m_nModifyMode)
		{
		case MATERIAL_MODIFY_MODE_SETVAR:
			SetVariable(control);
			break;
		case MATERIAL_MODIFY_MODE_ANIM_SEQUENCE:
			if (m_pTextureVar && m_pFrameNumVar && m_pTextureVar->GetType() == MATERIAL_VAR_TYPE_TEXTURE &&
				m_pTextureVar->GetTextureValue())
			{
				TakeCommand(control);
				AnimateFrames(boundObject, entity);
			}
			break;
		case MATERIAL_MODIFY_MODE_FLOAT_LERP:
			FloatLerp(control);
			break;
		default:
			break;
		}
	});
}

void CMaterialModifyProxy::SetVariable(C_MaterialModifyControl *control)
{
	// The drawn entity may use several materials that run this proxy; only the one named by the
	// control is changed.
	if (!m_pMaterial || control->GetMaterial() != m_pMaterial)
		return;
	bool found = false;
	IMaterialVar *var = m_pMaterial->FindVar(control->m_szMaterialVar, &found, false);
	// Empty text is held back because strtol would leave nothing unread and SetVarFromText would
	// store the integer 0.
	if (found && var && control->m_szMaterialVarValue[0])
		SetVarFromText(var, control->m_szMaterialVarValue);
}

IMaterialVar *CMaterialModifyProxy::LerpVariable(const char *name)
{
	// A variable the material has stays with it: one lookup per name. A name
	// it lacks is asked for again at each bind (it may be set later).
	if (m_pLerpVariable && !strcmp(m_szLerpVariableName, name))
		return m_pLerpVariable;
	bool found = false;
	IMaterialVar *var = m_pMaterial->FindVar(name, &found, false);
	m_pLerpVariable = found ? var : nullptr;
	// The name is stored even when the lookup fails, but the null pointer still forces a new
	// lookup next time. FloatLerp has checked m_pMaterial before this call.
	V_CopyString(m_szLerpVariableName, name, sizeof(m_szLerpVariableName));
	return m_pLerpVariable;
}

void CMaterialModifyProxy::FloatLerp(C_MaterialModifyControl *control)
{
	// The start time lives on the control, not the proxy, so controls served by the same proxy
	// keep separate timings. The proxy's fields are reloaded from the control at each bind.
	if (control->HasNewAnimationCommands())
	{
		control->m_flAnimationStartTime = Now();
		control->ClearAnimationCommands();
	}
	// The ends are reduced to integers, so fractions in the sent values are lost; fractional
	// results come from t alone.
	m_flStartValue = ClampToInt(control->m_flFloatLerpStartValue);
	m_flEndValue = ClampToInt(control->m_flFloatLerpEndValue);
	m_flTransitionTime = control->m_flFloatLerpTransitionTime;
	m_flLerpStartTime = control->m_flAnimationStartTime;
	if (!m_pMaterial)
		return;
	m_pMaterialVar = LerpVariable(control->m_szMaterialVar);
	if (!m_pMaterialVar)
		return;

	float value;
	// Going from 2 to 10 over 4 seconds, one second in gives t = 0.25 and a value of 4. The clamp
	// holds the end value afterwards, and a time of zero or less skips the division and jumps to
	// the end.
	if (m_flTransitionTime > 0.0f)
	{
		const float t = std::clamp((Now() - m_flLerpStartTime) / m_flTransitionTime, 0.0f, 1.0f);
		value = static_cast<float>(m_flEndValue - m_flStartValue) * t + static_cast<float>(m_flStartValue);
	}
	else
	{
		value = static_cast<float>(m_flEndValue);
	}
	// The setting is tested first, so with it at 0 the name searches are not run at each bind.
	if (debug_materialmodifycontrol_client.GetInt() != 0 && V_FindNoCase(m_pMaterial->GetName(), "faceandhair") &&
		V_FindNoCase(m_pMaterialVar->GetName(), "warp"))
	{
		static int s_nTrace = 0;
		DevMsg(1, "CMaterialFloatLerpProxy::OnBind \"%s\" %s=%f %d\n", m_pMaterial->GetName(),
			m_pMaterialVar->GetName(), value, s_nTrace++);
	}
	m_pMaterialVar->SetFloatValue(value);
}
