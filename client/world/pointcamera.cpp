/*
 * Receives the cameras' view settings and links each camera into a singly linked list through its
 * own m_pNext. Construction pushes at the head and destruction unlinks. A level unload merely
 * resets the head, so a camera can be destroyed when it is no longer in the list.
 */
#include "client/world/pointcamera.h"

#include <cstddef>

#include "client/core/hlclient.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define CAMERA_OFFSET(field) static_cast<int>(offsetof(C_PointCamera, field))

ReceiveProp s_CameraProps[10];
ReceivePropTable s_CameraTable;

struct CameraTables
{
	CameraTables()
	{
		ReceiveProp *p = s_CameraProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_FOV", CAMERA_OFFSET(m_FOV), 4);
		MakeReceivePropFloatDefault(p[n++], "m_Resolution", CAMERA_OFFSET(m_Resolution), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bFogEnable", CAMERA_OFFSET(m_bFogEnable));
		MakeReceivePropIntegerDefault(p[n++], "m_FogColor", CAMERA_OFFSET(m_FogColor), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flFogStart", CAMERA_OFFSET(m_flFogStart), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flFogEnd", CAMERA_OFFSET(m_flFogEnd), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bActive", CAMERA_OFFSET(m_bActive));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bUseScreenAspectRatio",
			CAMERA_OFFSET(m_bUseScreenAspectRatio));
		// Nine properties are registered: the base class table and eight camera fields, without
		// the placeholder in front.
		s_CameraTable.Setup(p + 1, n - 1, "DT_PointCamera");
	}
} s_CameraTables;

CClientClassRecord s_CameraClass("CPointCamera", CreateNetworkedEntityOf<C_PointCamera>, nullptr, &s_CameraTable);

// The live objects of a class, newest first; forgotten (not destroyed)
// when the level ends.
template <class T>
class C_EntityClassList final : public C_BaseEntityClassList
{
public:
	void ClearAtLevelUnload() override { m_pHead = nullptr; }
	T *m_pHead = nullptr;
};

// The list is created on first use, so it exists by the time the first camera links itself in.
C_EntityClassList<C_PointCamera> &Cameras()
{
	static C_EntityClassList<C_PointCamera> s_List;
	return s_List;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_PointCamera, s_CameraClass, s_CameraTable)

C_PointCamera::C_PointCamera()
{
	m_pNext = Cameras().m_pHead;
	Cameras().m_pHead = this;
}

C_PointCamera::~C_PointCamera()
{
	// Walks the addresses of the links, so the head and a middle camera are removed the same way.
	// With the list C, B, A, removing B stores A in C's m_pNext. A camera forgotten at level
	// unload is not found, and the walk ends without changing anything.
	for (C_PointCamera **link = &Cameras().m_pHead; *link; link = &(*link)->m_pNext)
	{
		if (*link == this)
		{
			*link = m_pNext;
			break;
		}
	}
}

C_PointCamera *C_PointCamera::FirstCamera()
{
	return Cameras().m_pHead;
}
