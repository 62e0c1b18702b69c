/*
 * Receives a belt's speed and shifts the texture of its material to match. The receive table fills
 * m_flConveyorSpeed; the proxy looks up its texture variable once in Init, and each OnBind
 * computes the offset from the current time and the speed of the conveyor being drawn.
 */
#include "client/world/funcconveyor.h"

#include <cmath>
#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/entitymaterialproxy.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/view/resultproxy.h"
#include "client/view/textureproxies.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"
#include "game/clientclass.h"
#include "tier1/keyvalues.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_ConveyorProps[3];
ReceivePropTable s_ConveyorTable;

struct ConveyorTables
{
	ConveyorTables()
	{
		ReceiveProp *p = s_ConveyorProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flConveyorSpeed",
			static_cast<int>(offsetof(C_FuncConveyor, m_flConveyorSpeed)), 4);
		// Leaves out the placeholder in slot 0.
		s_ConveyorTable.Setup(p + 1, n - 1, "DT_FuncConveyor");
	}
} s_ConveyorTables;

CClientClassRecord s_ConveyorClass("CFuncConveyor", CreateNetworkedEntityOf<C_FuncConveyor>, nullptr,
	&s_ConveyorTable);

// A belt of this many units a second scrolls one texture a second.
constexpr float kUnitsPerTexture = 128.0f;

float ConveyorTime()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_FuncConveyor, s_ConveyorClass, s_ConveyorTable)

REGISTER_MATERIAL_PROXY(CConveyorMaterialProxy, "ConveyorScroll");

bool CConveyorMaterialProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	// Cleared first, so that after a failed Init OnBind does nothing.
	m_pTextureScrollVar = nullptr;
	if (!material || !keyValues)
		return false;
	m_pTextureScrollVar = FindQuietVar(material, keyValues->ReadString("textureScrollVar", ""));
	return m_pTextureScrollVar != nullptr;
}

void CConveyorMaterialProxy::OnBind(void *boundObject)
{
	if (!m_pTextureScrollVar)
		return;
	// The cast also gives null for an entity of another class, which leaves the variable as it
	// was.
	const C_FuncConveyor *conveyor = dynamic_cast<const C_FuncConveyor *>(BindArgToEntity(boundObject));
	if (!conveyor)
		return;
	const float speed = conveyor->m_flConveyorSpeed;
	float u = 0.0f, v = 0.0f;
	// The size of the speed sets the rate and its sign the direction: 64 scrolls half a texture a
	// second at 180 degrees, and -64 does so at 0.
	TextureScrollOffsets(ConveyorTime(), std::fabs(speed) / kUnitsPerTexture, speed >= 0.0f ? 180.0f : 0.0f, u, v);
	// The offset must be written in the form the variable already has, a matrix or a vector.
	if (m_pTextureScrollVar->GetType() == MATERIAL_VAR_TYPE_MATRIX)
	{
		// A translation by (u, v, 0), rows first.
		const float matrix[16] = {1, 0, 0, u, 0, 1, 0, v, 0, 0, 1, 0, 0, 0, 0, 1};
		m_pTextureScrollVar->SetMatrixValue(matrix);
	}
	else
		m_pTextureScrollVar->SetVecValue(u, v, 0.0f);
}
