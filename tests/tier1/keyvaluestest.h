// Shared helpers of the key-value tests: keys owned by the test, the fixture
// files, and loading and saving text.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "testpaths.h"
#include "tier1/keyvalues.h"
#include "tier1/utlbytebuffer.h"

struct KeyValuesDeleter
{
	void operator()(KeyValues *kv) const { kv->Destroy(); }
};
using KVPtr = std::unique_ptr<KeyValues, KeyValuesDeleter>;

inline std::string FixturePath(const char *name)
{
	return std::string(ZYR_FIXTURE_DIR) + "/keyvalues/" + name;
}

inline std::string ReadFixture(const char *name)
{
	std::ifstream in(FixturePath(name), std::ios::binary);
	EXPECT_TRUE(in.good()) << name;
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads text into a new key; the load's answer goes to *ok when asked.
inline KVPtr Load(const std::string &text, const char *resource = "test.txt", bool *ok = nullptr,
	bool escapes = false)
{
	KVPtr kv(new KeyValues(""));
	kv->SetUsesEscapes(escapes);
	bool result = kv->LoadFromText(resource, text.c_str());
	if (ok)
		*ok = result;
	return kv;
}

inline std::string Save(KeyValues *kv)
{
	CUtlByteBuffer buf(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	kv->SaveToBuffer(buf);
	return std::string(static_cast<const char *>(buf.Base()), static_cast<size_t>(buf.TellMaxPut()));
}

inline std::string Save(const KVPtr &kv)
{
	return Save(kv.get());
}
