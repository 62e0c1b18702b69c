// A server save buffer over the bytes of one kept level, laid out as the
// host keeps a level (the block header area first, then the bodies), for
// tests and fuzz targets that read levels back the way the host does.
//
// The data area is exactly the bytes given (a read past them meets the
// allocation's end under ASan); the symbol slots given are entered as they
// are. ReadHeaders reads the block set's headers from the start;
// RebaseAtBodies then makes the bodies the buffer's data, at position 0.
// The entity table the server attached, the data area and the buffer are
// given back when the object goes (within the engine that made it).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/saverestoretypes.h"

class CBaseEntity;
class CSaveRestoreBlockSet;

// Saves the entity's described fields and restores them into the target (an
// entity of the same class); whether both went through.
bool SaveAndRestoreEntity(CBaseEntity *source, CBaseEntity *target);
// The same through the entity's own SaveState and RestoreState (an NPC's
// extended header and blocks too); edit, when given, may change the saved
// bytes (data, size) before they are read.
bool SaveAndRestoreState(CBaseEntity *source, CBaseEntity *target,
	const std::function<void(char *, int)> &edit = nullptr);

// A whole level through the block set as the host saves and loads it: the
// set saves into the buffer (the bodies, then the header area), `between`
// runs (a test takes the level's entities away there), and the level is read
// back: the headers, then `beforeBodies` when given (a test may change what
// the headers set up), the bodies and the set's PostRestore. The entity table
// the save attached to the buffer serves the reading and is taken off the
// buffer. renamedSymbols: saved names read as others (first to second), as an
// older save wrote them; false when one of them is not among the saved names.
bool SaveAndRestoreLevel(CSaveRestoreBlockSet &set, CSaveRestoreBuffer *buffer, const std::function<void()> &between,
	const std::function<void()> &beforeBodies = nullptr,
	const std::vector<std::pair<const char *, const char *>> &renamedSymbols = {});

class CSavedLevelBuffer
{
public:
	CSavedLevelBuffer(const void *bytes, size_t size, int headerAreaSize,
		const std::vector<std::pair<uint16, std::string>> &symbols = {});
	~CSavedLevelBuffer();
	CSavedLevelBuffer(const CSavedLevelBuffer &) = delete;
	CSavedLevelBuffer &operator=(const CSavedLevelBuffer &) = delete;

	CSaveRestoreBuffer *Get() const { return m_pBuffer; }
	// The symbol slots of a buffer the caller saved into.
	void CopySymbolsFrom(const CSaveRestoreBuffer *saved);
	// PreRestore and the headers of every block of the set.
	void ReadHeaders(CSaveRestoreBlockSet &set);
	// The bodies (after the header area, or nothing when the data are shorter).
	void RebaseAtBodies();

private:
	CSaveRestoreBuffer *m_pBuffer = nullptr;
	char *m_pArea = nullptr;
	char *m_pOwnBase = nullptr;
	int m_nOwnSize = 0;
	int m_nHeaderAreaSize = 0;
};
