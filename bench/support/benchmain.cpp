// The main of every benchmark program. Google Benchmark's own main exits 0
// even when a benchmark stops on its own check (SkipWithError, reported as
// "error_occurred"): this one reports every run through the display reporter
// the flags choose, notes each benchmark whose check failed, names them at the
// end and exits 1, so that CTest fails the program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
class CCheckedReporter final : public benchmark::BenchmarkReporter
{
public:
	explicit CCheckedReporter(benchmark::BenchmarkReporter *display) : m_pDisplay(display) {}

	bool ReportContext(const Context &context) override { return m_pDisplay->ReportContext(context); }

	void ReportRuns(const std::vector<Run> &runs) override
	{
		for (const Run &run : runs)
		{
			if (run.error_occurred)
				m_Failed.insert(run.benchmark_name() + ": " + run.error_message);
		}
		m_pDisplay->ReportRuns(runs);
	}

	void Finalize() override { m_pDisplay->Finalize(); }

	const std::set<std::string> &Failed() const { return m_Failed; }

private:
	std::unique_ptr<benchmark::BenchmarkReporter> m_pDisplay;
	std::set<std::string> m_Failed;
};
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	CCheckedReporter reporter(benchmark::CreateDefaultDisplayReporter());
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	if (reporter.Failed().empty())
		return 0;
	fflush(stdout);
	fprintf(stderr, "%zu benchmark(s) failed their own checks:\n", reporter.Failed().size());
	for (const std::string &failed : reporter.Failed())
		fprintf(stderr, "  %s\n", failed.c_str());
	return 1;
}
