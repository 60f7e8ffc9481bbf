// Sessions from a table (tests/data/sessions.txt): what the client sends and
// the replies it must get, each failure reported as file:line.
#include "fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace ferrix_test;

namespace {

struct Runner {
    Tree tree;
    Recorder rec;
    ferrix::Connection conn;
    size_t seen = 0; // control bytes already checked
    std::string where;

    std::string subst(std::string s)
    {
        for (size_t p; (p = s.find("$ROOT")) != std::string::npos;)
            s.replace(p, 5, tree.root);
        return s;
    }

    std::string next_reply()
    {
        size_t end = rec.control.find("\r\n", seen);
        if (end == std::string::npos)
            return "<no reply>";
        std::string line = rec.control.substr(seen, end - seen);
        seen = end + 2;
        return line;
    }

    void feed(const std::string &raw)
    {
        // "|" splits the bytes into separate reads.
        std::string piece;
        for (char ch : raw + "|") {
            if (ch != '|') {
                piece += ch;
                continue;
            }
            ferrix::connection_feed(conn, piece.data(), piece.size());
            piece.clear();
        }
    }

    void step(const std::string &op, const std::string &rest)
    {
        if (op == "access") {
            tree.settings.accessMode = std::stoi(rest, nullptr, 0);
        } else if (op == "start") {
            ferrix::connection_start(conn, recording_sink(rec), tree.settings, kClientAddr, 2000);
            EXPECT_EQ(next_reply().substr(0, 4), "220 ") << where << " greeting";
        } else if (op == ">") {
            std::string line = subst(rest) + "\r\n";
            ferrix::connection_feed(conn, line.data(), line.size());
        } else if (op == "raw") {
            feed(unescape(subst(rest)));
        } else if (op == "big") {
            std::string line(static_cast<size_t>(std::stoi(rest)), 'A');
            line += "\r\n";
            ferrix::connection_feed(conn, line.data(), line.size());
            EXPECT_LT(conn.line.capacity(), 2 * ferrix::kLineLimit) << where;
        } else if (op == "<") {
            std::string got = next_reply(), want = subst(rest);
            EXPECT_EQ(got.substr(0, want.size()), want) << where << " got \"" << got << "\"";
        } else if (op == "data") {
            EXPECT_EQ(rec.data, unescape(subst(rest))) << where;
            rec.data.clear();
        } else if (op == "upload") {
            std::string bytes = unescape(rest);
            ferrix::connection_data(conn, bytes.data(), bytes.size());
            ferrix::connection_data_end(conn);
        } else if (op == "file") {
            size_t sp = rest.find(' ');
            std::string path = subst(rest.substr(0, sp));
            std::string want = sp == std::string::npos ? "" : unescape(rest.substr(sp + 1));
            EXPECT_EQ(read_file(path), want) << where << " " << path;
        } else if (op == "nofile") {
            EXPECT_NE(access(subst(rest).c_str(), F_OK), 0) << where << " " << rest;
        } else if (op == "refuse-data") {
            rec.refuseData = true;
        } else if (op == "closed") {
            EXPECT_TRUE(rec.controlClosed) << where;
        } else if (op == "silent") {
            EXPECT_EQ(seen, rec.control.size()) << where << " more: " << rec.control.substr(seen);
        } else if (op == "log") {
            bool found = false;
            for (const std::string &l : rec.logs)
                found = found || l.find(subst(rest)) != std::string::npos;
            EXPECT_TRUE(found) << where << " no log line with " << rest;
        } else if (op == "partial") {
            std::string bytes = unescape(rest);
            ferrix::connection_data(conn, bytes.data(), bytes.size());
        } else if (op == "drop") {
            ferrix::connection_end(conn);
        } else if (op == "nodata") {
            EXPECT_FALSE(rec.dataOpen) << where << " data connection still open";
        } else if (op == "nolog") {
            for (const std::string &l : rec.logs)
                EXPECT_EQ(l.find(subst(rest)), std::string::npos) << where << " logged: " << l;
        } else {
            ADD_FAILURE() << where << " unknown step " << op;
        }
    }
};

TEST(Sessions, Table)
{
    std::string file = std::string(FERRIX_TEST_DATA) + "/sessions.txt";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::unique_ptr<Runner> run;
    std::string line;
    int lineNo = 0, sessions = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#')
            continue;
        size_t sp = line.find(' ');
        std::string op = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (op == "session") {
            run = std::make_unique<Runner>();
            ++sessions;
            continue;
        }
        ASSERT_TRUE(run) << file << ":" << lineNo << " step before any session";
        run->where = file + ":" + std::to_string(lineNo);
        run->step(op, rest);
    }
    EXPECT_GT(sessions, 0);
}

} // namespace
