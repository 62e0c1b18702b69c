// Library-wide pointers to the engine systems, filled from the factories the
// engine hands the library at start-up.
//
// The client library's start-up calls ConnectCoreInterfaces, registers its
// console variables (ConVar_RegisterAll, which needs the console-variable
// interface), then calls ConnectEngineSystems; its shutdown calls
// DisconnectEngineSystems, then DisconnectCoreInterfaces. A system that no
// factory provides stays null: every user checks its pointer.
#pragma once

#include "tier1/interface.h"

class ICvar;
class IDataModel;
class IElementFramework;
class IFileSystem;
class IMaterialSystem;
class IInputSystem;
class INetworkSystem;
class IMaterialSystemHardwareConfig;
class IDebugTextureInfo;
class IColorCorrectionSystem;

// Core interfaces (ConnectCoreInterfaces).
// The console-variable interface; every lookup and the console accessor use
// g_pCVar, g_pCVarAlias holds the same value.
extern ICvar *g_pCVar;
extern ICvar *g_pCVarAlias;
extern IDataModel *g_pDataModel;
extern IElementFramework *g_pElementFramework;

// Engine systems (ConnectEngineSystems).
extern IFileSystem *g_pFullFileSystem;
// The material system; g_pMaterialSystemAlias holds the same value.
extern IMaterialSystem *g_pActiveMaterialSystem;
extern IMaterialSystem *g_pMaterialSystemAlias;
extern IInputSystem *g_pInputSystem;
extern INetworkSystem *g_pNetworkSystem;
extern IMaterialSystemHardwareConfig *g_pMaterialSystemHardwareConfig;
extern IDebugTextureInfo *g_pDebugTextureInfo;
// The colour-correction system; g_pColorCorrectionAlias holds the same value.
extern IColorCorrectionSystem *g_pColorCorrection;
extern IColorCorrectionSystem *g_pColorCorrectionAlias;

// For each factory in order, asks for every interface of the group that is
// still null (no status pointer) and stores the answer. Null factories are
// skipped.
void ConnectCoreInterfaces(InterfaceFactory *factories, int factoryCount);
void ConnectEngineSystems(InterfaceFactory *factories, int factoryCount);
// Set every pointer that ConnectEngineSystems (or ConnectCoreInterfaces)
// fills back to null; the objects belong to the engine and are not
// released.
void DisconnectEngineSystems();
void DisconnectCoreInterfaces();
