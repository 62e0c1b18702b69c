// The fixture of the response rules tests: the entity test context (whose
// engine tokenizes the scripts), an in-memory file system for scripts and
// includes, and a rules object loaded from text.
//
//   class MyTest : public ResponseRulesTest {};
//   TEST_F(MyTest, X) { Load("response g speak a\nrule r { criteria c response g }"); Select("TLK_X"); }
#pragma once

#include <string>
#include <vector>

#include "entitytest.h"
#include "memoryfilesystem.h"
#include "server/ai_behaviors/ai_responsesystem.h"
#include "tier1/appsystems.h"
#include "tier1/stringpool.h"

class CTestResponseRules final : public CResponseSystem
{
public:
	void ReleaseSystem() override { Clear(); }
	const char *ScriptFile() override { return "scripts/test_rules.txt"; }
	// The criteria's names in storage order.
	std::vector<std::string> CriterionNames() const
	{
		std::vector<std::string> names;
		for (int i = m_Criteria.First(); i != m_Criteria.InvalidIndex(); i = m_Criteria.Next(i))
			names.push_back(m_Criteria.GetElementName(i));
		return names;
	}
	// Direct access to the picking step for the group tests.
	int Pick(const char *group, IResponseFilter *filter = nullptr)
	{
		ResponseGroup *found = FindGroup(group);
		return found ? PickFromGroup(*found, filter) : -1;
	}
};

class ResponseRulesTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
	}
	void TearDown() override
	{
		g_pFullFileSystem = m_pSavedFiles;
		EntityTest<>::TearDown();
	}

	void Load(const std::string &text, const char *fileName = "scripts/test_rules.txt")
	{
		CStringPool files;
		m_Rules.LoadFromBuffer(fileName, text.c_str(), files);
	}

	// The response name chosen for the conceptName and the criteria given as
	// "name=value" pairs; "" for none.
	std::string Select(const char *conceptName, std::initializer_list<std::pair<const char *, const char *>> facts = {},
		IResponseFilter *filter = nullptr, bool *matched = nullptr)
	{
		AI_ResponseCriteria criteria;
		criteria.SetCriterion("concept", conceptName, 5.0f);
		for (const auto &fact : facts)
			criteria.SetCriterion(fact.first, fact.second, 1.0f);
		AI_Response response;
		const bool found = m_Rules.SelectResponse(criteria, response, filter);
		if (matched)
			*matched = found;
		return response.GetResponse();
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	CTestResponseRules m_Rules;
};
