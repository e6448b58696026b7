// What the watcher makes of the worker's records: the call it is in when the
// worker goes, the counts of its summary, and records that are none.
#include "worker_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WorkerRecords, TheWatcherKnowsTheCallInProgressAndTheCounts)
{
    // Three of these fields share no value with the rest, so the summary below is checked mainly
    // by its wording and order.
    Tally sent;
    sent.events = 3;
    sent.expectations = 4;
    sent.unmet = 1;
    sent.badLines = 2;
    sent.pluginFaults = 1;
    sent.calls = 3;
    sent.playerFaults = 2;
    WorkerState state;
    for (const std::string& record : { CallRecord(0, "DllMain (loading the plug-in)"), std::string("done"),
             TallyRecord(sent), CallRecord(7, "HandleKey") })
        EXPECT_TRUE(ApplyRecord(record, &state)) << record;
    EXPECT_TRUE(state.inCall);
    EXPECT_EQ("HandleKey (line 7)", CallAndLine(state.call, state.line));
    EXPECT_FALSE(state.over);
    // Met is expectations less unmet, 4 - 1 = 3. The number of calls is not told.
    EXPECT_EQ("host: 3 events; 3 of 4 expectations met; 2 bad lines; 1 plug-in faults; 2 player-log faults",
        Summary(state.tally));
    // A box counts only during a call: a fresh state refuses this same record in the last test.
    EXPECT_TRUE(ApplyRecord("box", &state));
    EXPECT_TRUE(state.boxShown);
    // The end of a call clears its box too, so the next call starts without one.
    EXPECT_TRUE(ApplyRecord("done", &state));
    EXPECT_FALSE(state.inCall);
    EXPECT_FALSE(state.boxShown);
    // Plug-in and player-log faults are left out at zero; bad lines are told even then.
    EXPECT_EQ("host: 0 events; 0 of 0 expectations met; 0 bad lines", Summary(Tally()));
}

TEST(WorkerRecords, ACallIsBoundedButWhileItsBoxIsUp)
{
    const std::uint32_t bound = 2000;
    WorkerState state;
    ASSERT_TRUE(ApplyRecord(CallRecord(1, "Configure"), &state, 1000));
    EXPECT_FALSE(CallOverdue(state, 2999, bound));
    EXPECT_TRUE(CallOverdue(state, 3000, bound));
    ASSERT_TRUE(ApplyRecord("box", &state, 1500));
    EXPECT_FALSE(CallOverdue(state, 100000, bound));
    // A person closed the box: from then on the call is bounded again.
    ASSERT_TRUE(ApplyRecord("closed", &state, 100000));
    EXPECT_FALSE(CallOverdue(state, 101999, bound));
    EXPECT_TRUE(CallOverdue(state, 102000, bound));
    ASSERT_TRUE(ApplyRecord("done", &state, 101000));
    EXPECT_FALSE(CallOverdue(state, 200000, bound));
    // The tick count wraps after 49 days; the bound does not care.
    ASSERT_TRUE(ApplyRecord(CallRecord(2, "HandleKey"), &state, 0xFFFFFF00u));
    EXPECT_FALSE(CallOverdue(state, 0x100u, bound));
    EXPECT_TRUE(CallOverdue(state, 0x800u, bound));
}

TEST(WorkerRecords, HowTheRunEnds)
{
    struct Case {
        std::string record;
        bool withSummary;
        int status;
        std::string lastWords;
    };
    // After "finish" and "end" a summary is due, after "stop" none. "end" carries no number: its
    // status is 1, and all the text behind the word is kept, colons included.
    const Case cases[] = {
        { "finish 0", true, 0, "" },
        { "finish 1", true, 1, "" },
        { "stop 2", false, 2, "" },
        { "end line 3: the plug-in crashed in HandleKey: access violation", true, 1,
            "line 3: the plug-in crashed in HandleKey: access violation" },
    };
    for (const Case& c : cases) {
        WorkerState state;
        ASSERT_TRUE(ApplyRecord(c.record, &state)) << c.record;
        EXPECT_TRUE(state.over) << c.record;
        EXPECT_EQ(c.withSummary, state.withSummary) << c.record;
        EXPECT_EQ(c.status, state.status) << c.record;
        EXPECT_EQ(c.lastWords, state.lastWords) << c.record;
    }
}

TEST(WorkerRecords, TheFirstEndIsHeard)
{
    WorkerState state;
    EXPECT_TRUE(ApplyRecord("end host: the plug-in crashed on a thread the plug-in started: access violation", &state));
    // Still a valid record, so it is accepted, but the first words stay.
    EXPECT_TRUE(ApplyRecord("end host: the host crashed: access violation", &state));
    EXPECT_EQ("host: the plug-in crashed on a thread the plug-in started: access violation", state.lastWords);
}

TEST(WorkerRecords, ARecordThatIsNoneChangesNothing)
{
    const char* none[] = { "", "call", "call 3", "call -1 HandleKey", "call x HandleKey", "done now", "box",
        "tally 1 2 3", "tally 1 2 3 4 5 6 7 8", "tally a b c d e f g", "end", "finish", "finish 256", "finish -1",
        "finish 0 1", "stop", "quit 0", "Call 1 HandleKey", "closed", "closed now" };
    for (const char* record : none) {
        WorkerState state;
        EXPECT_FALSE(ApplyRecord(record, &state)) << "\"" << record << "\"";
        EXPECT_FALSE(state.inCall) << record;
        EXPECT_FALSE(state.over) << record;
        EXPECT_EQ(0, state.tally.events) << record;
    }
}

}
