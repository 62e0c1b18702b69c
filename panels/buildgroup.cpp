#include "panels/buildgroup.h"

#include "panels/controls.h"
#include "panels/editablepanel.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace vgui
{
namespace
{
constexpr int SLOT_BITS = 20;
constexpr int SLOT_MASK = (1 << SLOT_BITS) - 1;
constexpr int SERIAL_MASK = 0x7ff;

// The process-wide handle table: each slot keeps its serial and its group;
// released slots are reused oldest first.
struct HandleTable
{
	struct Slot
	{
		int m_Serial;
		BuildGroup *m_pGroup;
	};
	CUtlVector<Slot> m_Slots;
	CUtlVector<int> m_Free;
};

// Set once the table has been destroyed at exit: an editable panel deleted
// after it (a library's static HUD going with the program) then has no slot
// to release, and nothing finds a group any more.
bool s_bTableGone = false;

struct TableOwner
{
	HandleTable m_Table;
	~TableOwner() { s_bTableGone = true; }
};

HandleTable *Table()
{
	static TableOwner s_Owner;
	return s_bTableGone ? nullptr : &s_Owner.m_Table;
}

int TakeSlot(BuildGroup *group)
{
	HandleTable *table = Table();
	if (!table)
		return -1;
	int index;
	if (table->m_Free.Count() > 0)
	{
		index = table->m_Free[0];
		table->m_Free.Remove(0);
	}
	else
	{
		index = table->m_Slots.AddToTail(HandleTable::Slot{0, nullptr});
	}
	table->m_Slots[index].m_pGroup = group;
	return index | (table->m_Slots[index].m_Serial << SLOT_BITS);
}

void ReleaseSlot(int handle)
{
	HandleTable *table = Table();
	if (!table || handle < 0)
		return;
	int index = handle & SLOT_MASK;
	table->m_Slots[index].m_pGroup = nullptr;
	table->m_Slots[index].m_Serial = (table->m_Slots[index].m_Serial + 1) & SERIAL_MASK;
	table->m_Free.AddToTail(index);
}
} // namespace

BuildGroup *BuildGroup::FromHandle(int handle)
{
	HandleTable *table = Table();
	if (handle < 0 || !table)
		return nullptr;
	int index = handle & SLOT_MASK;
	if (index >= table->m_Slots.Count())
		return nullptr;
	const HandleTable::Slot &slot = table->m_Slots[index];
	return slot.m_Serial == ((handle >> SLOT_BITS) & SERIAL_MASK) ? slot.m_pGroup : nullptr;
}

BuildGroup::BuildGroup(EditablePanel *parentPanel, Panel *contextPanel)
	: m_pContextPanel(contextPanel), m_pParentPanel(parentPanel)
{
	m_Handle = TakeSlot(this);
}

BuildGroup::~BuildGroup()
{
	delete[] m_pLayoutFile;
	delete[] m_pPathId;
	for (char *name : m_LayoutFiles)
		delete[] name;
	ReleaseSlot(m_Handle);
}

void BuildGroup::AddMember(Panel *panel)
{
	// A panel is a member once (a control made from a file is attached both
	// as it joins its parent and by the loader).
	PanelHandle handle;
	handle.Assign(panel);
	for (const PanelHandle &member : m_Members)
	{
		if (member.CoreHandle() == handle.CoreHandle())
			return;
	}
	m_Members.AddToTail(handle);
}

void BuildGroup::DropDeadMembers()
{
	for (int i = m_Members.Count() - 1; i >= 0; --i)
	{
		if (!m_Members[i].Resolve())
			m_Members.Remove(i);
	}
}

Panel *BuildGroup::FindMember(const char *name)
{
	for (PanelHandle &member : m_Members)
	{
		Panel *panel = member.Resolve();
		if (panel && V_CompareNoCase(panel->PanelName(), name ? name : "") == 0)
			return panel;
	}
	return nullptr;
}

void BuildGroup::RegisterLayoutFile(const char *fileName, const char *pathId)
{
	if (!fileName)
		return;
	for (const char *name : m_LayoutFiles)
	{
		if (V_CompareNoCase(name, fileName) == 0)
			return;
	}
	m_LayoutFiles.AddToTail(V_DuplicateN(fileName, -1));
}

void BuildGroup::DeleteCreatedControls()
{
	for (int i = m_Members.Count() - 1; i >= 0; --i)
	{
		Panel *panel = m_Members[i].Resolve();
		if (panel && panel->IsLayoutDeletable())
		{
			m_Members.Remove(i);
			delete panel;
		}
	}
	DropDeadMembers();
	m_pActiveControl = m_pContextPanel;
	if (m_pContextPanel)
	{
		m_pContextPanel->RequestLayout(false, false);
		m_pContextPanel->Repaint();
	}
}

void BuildGroup::LoadLayoutFile(const char *fileName, const char *pathId, KeyValues *record)
{
	if (!fileName)
		return;
	RegisterLayoutFile(fileName, pathId);
	KeyValues *owned = nullptr;
	if (!record)
	{
		owned = new KeyValues(fileName);
		IFileSystem *fileSystem = FileSystemService();
		if (fileSystem)
		{
			if (pathId)
				owned->ReadFromFile(fileSystem, fileName, pathId);
			else if (!owned->ReadFromFile(fileSystem, fileName, "SKIN"))
				owned->ReadFromFile(fileSystem, fileName, nullptr);
		}
		record = owned;
	}
	// The file name may be the name of the record being replaced: copy first.
	char *newName = V_DuplicateN(fileName, -1);
	delete[] m_pLayoutFile;
	m_pLayoutFile = newName;
	if (pathId)
	{
		char *newPath = V_DuplicateN(pathId, -1);
		delete[] m_pPathId;
		m_pPathId = newPath;
	}
	DeleteCreatedControls();
	ApplyLayout(record);
	if (m_pParentPanel)
	{
		m_pParentPanel->RequestLayout(false, false);
		m_pParentPanel->Repaint();
	}
	if (owned)
		owned->Destroy();
}

namespace
{
// A member name as the name compare sees it: ASCII letters upper-cased,
// at most 99,999 characters.
std::string NameKey(const char *name)
{
	std::string key(name ? name : "", 0, name ? std::min<size_t>(strlen(name), 99999) : 0);
	for (char &c : key)
	{
		if (c >= 'a' && c <= 'z')
			c = static_cast<char>(c - 'a' + 'A');
	}
	return key;
}
} // namespace

// The members by name for one ApplyLayout: each name's first live member
// in member order, found without resolving every member per section. It is
// made again whenever the member list or a member's name may have changed
// behind it.
struct BuildGroup::MemberIndex
{
	struct Entry
	{
		Panel *m_pPanel;
		std::string m_Key;
	};
	std::vector<Entry> m_Entries; // in member order
	std::unordered_map<std::string, int> m_First;

	void Build(CUtlVector<PanelHandle> &members)
	{
		m_Entries.clear();
		m_First.clear();
		// Room for the members and the controls a file usually adds.
		m_Entries.reserve(static_cast<size_t>(members.Count()) * 2 + 16);
		m_First.reserve(static_cast<size_t>(members.Count()) * 2 + 16);
		for (int i = 0; i < members.Count();)
		{
			Panel *panel = members[i].Resolve();
			if (!panel)
			{
				members.Remove(i);
				continue;
			}
			Add(panel);
			++i;
		}
	}
	void Add(Panel *panel)
	{
		m_Entries.push_back({panel, NameKey(panel->PanelName())});
		m_First.emplace(m_Entries.back().m_Key, static_cast<int>(m_Entries.size()) - 1);
	}
	// The entry of a name, or -1.
	int Find(const std::string &key) const
	{
		const auto found = m_First.find(key);
		return found == m_First.end() ? -1 : found->second;
	}
};

Panel *BuildGroup::FindSectionMember(MemberIndex &index, const std::string &key)
{
	const int entry = index.Find(key);
	if (entry < 0)
		return nullptr;
	Panel *panel = index.m_Entries[static_cast<size_t>(entry)].m_pPanel;
	// The member must still be there: when it is gone, the list is read again.
	if (m_Members[entry].Resolve() == panel)
		return panel;
	index.Build(m_Members);
	const int again = index.Find(key);
	return again < 0 ? nullptr : index.m_Entries[static_cast<size_t>(again)].m_pPanel;
}

void BuildGroup::ApplyLayout(KeyValues *record)
{
	if (!record)
		return;
	MemberIndex index;
	index.Build(m_Members);
	for (KeyValues *section = record->FirstChild(); section; section = section->NextSibling())
	{
		if (!section->FirstChild() && section->GetValueType() != KeyValues::TYPE_NONE)
			continue;
		const std::string key = NameKey(section->GetKeyNameText());
		Panel *panel = FindSectionMember(index, key);
		const int membersBefore = m_Members.Count();
		if (panel)
			panel->ApplyControlSettings(section);
		else
			panel = CreateControlFromRecord(section, 0, 0);
		// A control made for the section joins the index; anything else that
		// changed the members, or a section that renamed its control, reads
		// the list again.
		const bool added = panel && m_Members.Count() == membersBefore + 1 &&
						   m_Members[membersBefore].EnginePanel() == panel->GetEnginePanel();
		if (added && static_cast<int>(index.m_Entries.size()) == membersBefore)
			index.Add(panel);
		else if (m_Members.Count() != static_cast<int>(index.m_Entries.size()) ||
				 (panel && NameKey(panel->PanelName()) != key))
			index.Build(m_Members);
	}
}

Panel *BuildGroup::CreateControlFromRecord(KeyValues *section, int x, int y)
{
	if (!m_pContextPanel || !section)
		return nullptr;
	KeyValues *request = new KeyValues("ControlFactory", "ControlName", section->ReadString("ControlName", ""));
	Panel *control = nullptr;
	if (m_pContextPanel->AnswerInfoRequest(request))
		control = static_cast<Panel *>(request->ReadPointer("PanelPtr"));
	request->Destroy();
	if (!control)
		return nullptr;
	control->AttachToParent(m_pParentPanel);
	control->AttachBuildGroup(this);
	control->MoveTo(x, y);
	control->SetPanelName(section->GetKeyNameText());
	control->ApplyControlSettings(section);
	control->AddActionTarget(m_pParentPanel);
	control->SetLayoutDeletable(true);
	control->SetDeleteWithParent(true);
	return control;
}
} // namespace vgui
