/*
 * Passes level and render events on to the engine's tool interface and answers the game's
 * questions to the tools. InitSystem fetches the interface pointer and ShutdownSystem clears it.
 * The free functions reach the same pointer through the single system object, and each use tests
 * it for null first, so calls outside that span have no effect or answer false.
 */
#include "client/core/toolframework.h"

#include "engine/iclientenginetools.h"
#include "game_shared/core/factorylist.h"

bool CToolFrameworkClient::InitSystem()
{
	FactoryList factories;
	FactoryList_Get(factories);
	// A missing factory is handled like a missing interface: the pointer ends up null and the
	// start fails.
	m_pTools = factories.engineFactory
		? static_cast<IClientEngineTools *>(factories.engineFactory(VCLIENTENGINETOOLS_INTERFACE_VERSION, nullptr))
		: nullptr;
	return m_pTools != nullptr;
}

void CToolFrameworkClient::ShutdownSystem()
{
	m_pTools = nullptr;
}

void CToolFrameworkClient::OnLevelLoadBeforeEntities()
{
	if (m_pTools)
		m_pTools->LevelStartBeforeEntities();
}

void CToolFrameworkClient::OnLevelLoadAfterEntities()
{
	if (m_pTools)
		m_pTools->LevelStartAfterEntities();
}

void CToolFrameworkClient::OnLevelUnloadBeforeEntities()
{
	if (m_pTools)
		m_pTools->LevelEndBeforeEntities();
}

void CToolFrameworkClient::OnLevelUnloadAfterEntities()
{
	if (m_pTools)
		m_pTools->LevelEndAfterEntities();
}

void CToolFrameworkClient::PreRender()
{
	if (m_pTools)
		m_pTools->PreRender();
}

void CToolFrameworkClient::AfterRender()
{
	if (m_pTools)
		m_pTools->PostRender();
}

CToolFrameworkClient *ToolFrameworkClientSystem()
{
	// Built on the first call, so the free functions can be used before the system has started.
	static CToolFrameworkClient s_ToolFramework;
	return &s_ToolFramework;
}

bool ToolFrameworkClient_PostMessage(int toolHandle, KeyValues *message)
{
	IClientEngineTools *tools = ToolFrameworkClientSystem()->GetTools();
	return tools ? tools->PostToolMessage(toolHandle, message) : false;
}

bool ToolCameraIsThirdPerson()
{
	IClientEngineTools *tools = ToolFrameworkClientSystem()->GetTools();
	return tools && tools->IsThirdPersonCamera();
}

void ToolAdjustViewport(int &x, int &y, int &width, int &height)
{
	// The references go straight to the tools, so without them the caller's rectangle keeps its
	// values.
	if (IClientEngineTools *tools = ToolFrameworkClientSystem()->GetTools())
		tools->AdjustEngineViewport(x, y, width, height);
}

bool ToolOverrideView(Vector &origin, QAngle &angles, float &fov)
{
	IClientEngineTools *tools = ToolFrameworkClientSystem()->GetTools();
	return tools && tools->OverrideView(origin, angles, fov);
}

bool ToolOverrideMicrophone(Vector &origin, QAngle &angles)
{
	IClientEngineTools *tools = ToolFrameworkClientSystem()->GetTools();
	return tools && tools->OverrideMicrophone(origin, angles);
}
