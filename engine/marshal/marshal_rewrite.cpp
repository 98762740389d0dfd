// Dumps rewritten after splices (marshal_rewrite.h), from the reader's
// tokens. A rewritten dump is walked once: its bytes before the first splice
// stand as they are; after it, each symbol and link is mapped to the new
// tables as it is read, and each splice is written where it stands once the
// values it moves have been read. Objects are mapped by segments: between
// two splices every object keeps its order, so its new index is its old one
// plus the segment's shift; only the objects of copies are kept one by one.
// Symbols are mapped by their bytes. Tokens wait in a queue only between a
// splice and the end of the last value it moves from further on.
#include "marshal/marshal_rewrite.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "marshal/marshal_integer.h"
#include "marshal/marshal_reader.h"

namespace {

using TK = MarshalTokenKind;

// Changes closer than this are one edit: a dump with millions of links
// renumbered costs about its size in edits, not an edit per link.
constexpr std::int64_t MERGE_GAP = 256;

std::string_view textOf(ByteSpan bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

void append(Bytes& out, ByteSpan bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Where a token stands among the bytes: an object's registration belongs to
// the byte read last (it is never an object's first byte).
std::int64_t placeOf(const MarshalToken& t) { return t.kind == TK::Object ? t.at - 1 : t.at; }

// A symbol of a dump's own table: its bytes and how it was written in full.
struct OldSymbol {
  ByteSpan bytes;
  std::int64_t at = 0;
  std::int64_t end = 0;
  bool withIvars = false;
};

// A value some piece copies: its tokens, and its own object.
struct Source {
  std::int64_t at = 0;
  std::int64_t end = 0;
  bool found = false;     // a value of the dump has exactly these bytes
  std::int32_t top = -1;  // its index in its dump's table; -1: none (a link, an immediate)
  std::vector<MarshalToken> tokens;
};

struct DumpState {
  DumpBounds bounds;
  std::vector<std::size_t> splices;  // of the request, sorted
  std::vector<std::size_t> needs;    // other dumps its copies come from
  std::vector<Source> sources;       // sorted by place, none twice
  std::vector<OldSymbol> symbols;
  std::size_t firstOpen = 0;         // sources before it are read whole
  bool walked = false;
};

// Keeps a dump's symbols and the tokens of the values copied from it.
void collect(DumpState& dump, const MarshalToken& t) {
  if (t.kind == TK::Symbol && static_cast<std::size_t>(t.index) == dump.symbols.size()) {
    dump.symbols.push_back({t.bytes, t.at, t.end, t.withIvars});
  }
  const std::int64_t place = placeOf(t);
  std::vector<Source>& sources = dump.sources;
  while (dump.firstOpen < sources.size() && sources[dump.firstOpen].end <= place) ++dump.firstOpen;
  for (std::size_t i = dump.firstOpen; i < sources.size() && sources[i].at <= place; ++i) {
    if (place < sources[i].end) sources[i].tokens.push_back(t);
  }
}

// Before a walk of the dump: nothing read of it yet.
void restart(DumpState& dump) {
  dump.symbols.clear();
  dump.firstOpen = 0;
  for (Source& src : dump.sources) {
    src.found = false;
    src.top = -1;
    src.tokens.clear();
  }
}

void noteValue(DumpState& dump, const MarshalValue& v, std::int64_t base) {
  const std::int64_t at = v.offset + base;
  auto it = std::lower_bound(dump.sources.begin(), dump.sources.end(), at,
                             [](const Source& s, std::int64_t x) { return s.at < x; });
  for (; it != dump.sources.end() && it->at == at; ++it) {
    if (it->end != v.end + base) continue;
    it->found = true;
    it->top = v.kind == MarshalKind::ObjectLink ? -1 : v.object;
  }
}

Source* findSource(std::vector<DumpState>& dumps, std::int64_t at, std::int64_t end, std::size_t& dumpIndex) {
  for (std::size_t s = 0; s < dumps.size(); ++s) {
    if (at < dumps[s].bounds.at || end > dumps[s].bounds.end) continue;
    auto& sources = dumps[s].sources;
    auto it = std::lower_bound(sources.begin(), sources.end(), at, [](const Source& x, std::int64_t a) { return x.at < a; });
    for (; it != sources.end() && it->at == at; ++it) {
      if (it->end == end) {
        dumpIndex = s;
        return &*it;
      }
    }
  }
  return nullptr;
}

// A splice as the walk of its dump meets it.
struct SpliceState {
  const MarshalSplice* request = nullptr;
  std::int64_t readyAt = 0;  // past the last value it moves from its own dump
  bool opened = false;
  bool closed = false;
  std::int32_t oldFirst = 0;  // the old objects inside: [oldFirst, oldEnd)
  std::int32_t oldEnd = 0;
  std::int64_t shift = 0;     // written: new index - old index of the objects after it
};

class Rewriter {
 public:
  Rewriter(ByteSpan file, std::vector<DumpState>& dumps, std::size_t dump, const std::vector<MarshalSplice>& all)
      : file_(file), dumps_(dumps), d_(dump), all_(all), symbolMap_(dumps.size()) {
    for (std::size_t k : dumps[dump].splices) {
      SpliceState s;
      s.request = &all[k];
      forEachCopy(all[k].pieces, [&](const MarshalPiece& p) {
        if (p.at >= dumps[dump].bounds.at && p.end <= dumps[dump].bounds.end) s.readyAt = std::max(s.readyAt, p.end);
      });
      splices_.push_back(s);
    }
  }

  template <class F>
  static void forEachCopy(const std::vector<MarshalPiece>& pieces, const F& f) {
    for (const MarshalPiece& p : pieces) {
      if (p.kind == MarshalPiece::Kind::Copy) f(p);
      if (p.kind == MarshalPiece::Kind::Array) forEachCopy(p.elements, f);
    }
  }

  void token(const MarshalToken& t) {
    if (refusal_ != RewriteRefusal::None || t.kind == TK::SymbolEnd) return;
    collect(dumps_[d_], t);
    const std::int64_t place = lastPlace_ = placeOf(t);
    while (sp_ < splices_.size()) {
      SpliceState& s = splices_[sp_];
      if (!s.opened) {
        if (s.request->at > place) break;
        s.opened = true;
        s.oldFirst = objectsSeen_;
      }
      if (place < s.request->end) break;  // inside it
      s.closed = true;
      s.oldEnd = objectsSeen_;
      ++sp_;
    }
    const bool inside = sp_ < splices_.size() && splices_[sp_].opened;
    if (t.kind == TK::Object) ++objectsSeen_;
    if (!inside && sp_ == 0) {
      // Before every splice the new tables are the old ones.
      if (t.kind == TK::Symbol) addSymbol(d_, t);
      return;
    }
    if (inside || t.kind == TK::Object) {
      // Nothing to write for it: it is removed, or its index follows from
      // its segment's. The walk may have read what a splice waits for.
      if (next_ < splices_.size()) drain();
    } else if (head_ == queue_.size() && next_ == splices_.size()) {
      outside(t);  // every splice written: nothing waits
    } else {
      queue_.push_back(t);
      drain();
    }
  }

  void finish() {
    for (; sp_ < splices_.size(); ++sp_) {
      SpliceState& s = splices_[sp_];
      if (!s.opened) s.oldFirst = objectsSeen_;
      s.opened = s.closed = true;
      s.oldEnd = objectsSeen_;
    }
    final_ = true;
    drain();
    closeEdit();
  }

  RewriteRefusal refusal() const { return refusal_; }
  std::int64_t refusedAt() const { return refusedAt_; }
  std::vector<ByteEdit>& edits() { return edits_; }

 private:
  bool refuse(RewriteRefusal kind, std::int64_t at) {
    if (refusal_ == RewriteRefusal::None) {
      refusal_ = kind;
      refusedAt_ = at;
    }
    return false;
  }

  bool ready(std::size_t i) const {
    return splices_[i].closed && (final_ || lastPlace_ >= splices_[i].readyAt);
  }

  // Writes what can be written: the waiting tokens in order, each splice
  // once the values it moves are read.
  void drain() {
    while (refusal_ == RewriteRefusal::None) {
      if (head_ < queue_.size()) {
        const MarshalToken& t = queue_[head_];
        if (next_ < splices_.size() && placeOf(t) >= splices_[next_].request->at) {
          if (!ready(next_)) break;
          emit(next_);
          continue;
        }
        outside(t);
        ++head_;
        continue;
      }
      if (next_ < splices_.size() && ready(next_)) {
        emit(next_);
        continue;
      }
      break;
    }
    if (head_ == queue_.size()) {
      queue_.clear();
      head_ = 0;
    }
  }

  // A token of the dump outside the splices, after one.
  void outside(const MarshalToken& t) {
    bool keep = true;
    if (mapToken(d_, t, keep) && !keep) change(t.at, t.end, scratch_);
  }

  void emit(std::size_t i) {
    SpliceState& s = splices_[i];
    newObjects_ = s.oldFirst + (i == 0 ? 0 : splices_[i - 1].shift);
    Bytes out;
    for (const MarshalPiece& p : s.request->pieces) {
      if (!writePiece(p, out)) return;
    }
    change(s.request->at, s.request->end, out);
    // A value changed in place keeps the objects it holds (a string whose
    // bytes change is the same string).
    if (s.request->inPlace) newObjects_ += s.oldEnd - s.oldFirst;
    s.shift = newObjects_ - s.oldEnd;
    next_ = i + 1;
  }

  bool writePiece(const MarshalPiece& p, Bytes& out) {
    switch (p.kind) {
      case MarshalPiece::Kind::Bytes: append(out, p.bytes); return true;
      case MarshalPiece::Kind::Array:
        out.push_back('[');
        append(out, encodeMarshalLong(static_cast<std::int64_t>(p.elements.size())));
        ++newObjects_;
        for (const MarshalPiece& e : p.elements) {
          if (!writePiece(e, out)) return false;
        }
        return true;
      case MarshalPiece::Kind::Copy: break;
    }
    std::size_t s = 0;
    const Source* src = findSource(dumps_, p.at, p.end, s);
    if (src == nullptr || !src->found) return refuse(RewriteRefusal::BadRequest, p.at);
    if (src->top >= 0) {
      // Written already: Ruby links to it.
      const auto it = copied_.find(key(s, src->top));
      if (it != copied_.end()) {
        out.push_back('@');
        append(out, encodeMarshalLong(it->second));
        return true;
      }
    }
    // Another dump's splices inside the copied value (a value that changes
    // in its own dump, an actor's name, say) are made in the copy too: it
    // is the same object, changed. Only bytes may be spliced there, between
    // the value's symbols and links.
    std::vector<const MarshalSplice*> inner;
    if (s != d_) {
      for (std::size_t k : dumps_[s].splices) {
        if (all_[k].at >= src->at && all_[k].end <= src->end) inner.push_back(&all_[k]);
      }
    }
    std::size_t nextInner = 0;
    std::int64_t pos = src->at;
    // Makes the inner splices that begin before `upTo`; false (refused)
    // where one reaches past it or is more than bytes (a symbol or a link
    // inside one).
    const auto spliceUpTo = [&](std::int64_t upTo) {
      for (; nextInner < inner.size() && inner[nextInner]->at < upTo; ++nextInner) {
        const MarshalSplice& inside = *inner[nextInner];
        if (inside.end > upTo) return refuse(RewriteRefusal::BadRequest, inside.at);
        append(out, file_.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(inside.at - pos)));
        for (const MarshalPiece& piece : inside.pieces) {
          if (piece.kind != MarshalPiece::Kind::Bytes) return refuse(RewriteRefusal::BadRequest, inside.at);
          append(out, piece.bytes);
        }
        pos = inside.end;
      }
      return true;
    };
    for (const MarshalToken& t : src->tokens) {
      if (t.kind == TK::Object) {
        if (!copied_.emplace(key(s, t.index), newObjects_).second) return refuse(RewriteRefusal::CopyOverlap, t.at);
        ++newObjects_;
        continue;
      }
      // Ruby names an encoding other than UTF-8 and US-ASCII by a string
      // that it writes once per dump and links to after: where a copy of
      // another dump's holds one, Ruby may write a link or make the dump's
      // later ones links to it.
      if (s != d_ && (t.kind == TK::Symbol || t.kind == TK::SymbolLink) && textOf(t.bytes) == "encoding") {
        return refuse(RewriteRefusal::EncodingName, t.at);
      }
      if (!spliceUpTo(t.at)) return false;
      if (nextInner < inner.size() && inner[nextInner]->at < t.end) return refuse(RewriteRefusal::BadRequest, t.at);
      bool keep = true;
      if (!mapToken(s, t, keep)) return false;
      if (keep) continue;
      append(out, file_.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(t.at - pos)));
      append(out, scratch_);
      pos = t.end;
    }
    if (!spliceUpTo(src->end)) return false;
    append(out, file_.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(src->end - pos)));
    return true;
  }

  // What a symbol or link of dump `s` becomes where it now stands: kept as
  // it is, or the bytes left in scratch_.
  bool mapToken(std::size_t s, const MarshalToken& t, bool& keep) {
    keep = true;
    switch (t.kind) {
      case TK::Symbol: {
        const auto it = symbols_.find(textOf(t.bytes));
        // Written before: a link to it. A dump that defines one symbol
        // twice (Ruby never writes it, but reads it) keeps both.
        if (it == symbols_.end() || (it->second.dump == s && it->second.old != t.index)) {
          addSymbol(s, t);
          return true;
        }
        if (t.withIvars) return refuse(RewriteRefusal::SymbolForm, t.at);
        mapped(s, t.index) = it->second.index;
        return link(';', it->second.index, keep);
      }
      case TK::SymbolLink: {
        std::int32_t n = mapped(s, t.index);
        if (n < 0) {
          const auto it = symbols_.find(textOf(t.bytes));
          if (it != symbols_.end()) n = mapped(s, t.index) = it->second.index;
        }
        if (n >= 0) return n == t.index || link(';', n, keep);
        // Its first appearance is gone or comes later: written in full here.
        const OldSymbol& def = dumps_[s].symbols[static_cast<std::size_t>(t.index)];
        if (def.withIvars) return refuse(RewriteRefusal::SymbolForm, t.at);
        addSymbol(s, t);
        keep = false;
        scratch_.assign(file_.begin() + def.at, file_.begin() + def.end);
        return true;
      }
      case TK::ObjectLink: {
        const std::int64_t n = resolve(s, t.index, t.at);
        if (n < 0) return false;
        return n == t.index || link('@', n, keep);
      }
      default: return true;
    }
  }

  bool link(char type, std::int64_t n, bool& keep) {
    keep = false;
    scratch_.assign(1, static_cast<std::uint8_t>(type));
    append(scratch_, encodeMarshalLong(n));
    return true;
  }

  // The new index of object `k` of dump `s`, linked to at `at`; -1 refused.
  std::int64_t resolve(std::size_t s, std::int32_t k, std::int64_t at) {
    if (s == d_) {
      std::size_t i = splices_.size();
      while (i > 0 && !(splices_[i - 1].opened && splices_[i - 1].oldFirst <= k)) --i;
      if (i == 0) return k;  // before every splice
      const SpliceState& before = splices_[i - 1];
      // A value changed in place still holds its objects.
      if (i - 1 < next_ && (k >= before.oldEnd || before.request->inPlace)) return k + before.shift;
    }
    // Copied, or else removed, or after a splice not written yet: not in
    // the new dump before the link.
    const auto it = copied_.find(key(s, k));
    if (it != copied_.end()) return it->second;
    return refuse(RewriteRefusal::LinkToRemoved, at), -1;
  }

  static std::uint64_t key(std::size_t dump, std::int32_t object) {
    return static_cast<std::uint64_t>(dump) << 32 | static_cast<std::uint32_t>(object);
  }

  // The new index of symbol `k` of dump `s`, -1 while it has none.
  std::int32_t& mapped(std::size_t s, std::int32_t k) {
    std::vector<std::int32_t>& map = symbolMap_[s];
    if (static_cast<std::size_t>(k) >= map.size()) map.resize(static_cast<std::size_t>(k) + 1, -1);
    return map[static_cast<std::size_t>(k)];
  }
  // Symbol `t` of dump `s` written in full: the next of the new table.
  void addSymbol(std::size_t s, const MarshalToken& t) {
    const std::int32_t n = newSymbols_++;
    mapped(s, t.index) = n;
    symbols_[textOf(t.bytes)] = {n, s, t.index};
  }

  // Bytes [at, end) of the file become `with`; close ones join one edit.
  void change(std::int64_t at, std::int64_t end, ByteSpan with) {
    if (at < lastEnd_) {
      refuse(RewriteRefusal::BadRequest, at);  // a splice inside a symbol or a link
      return;
    }
    if (open_ && at - (edit_.at + edit_.removed) < MERGE_GAP) {
      const std::int64_t from = edit_.at + edit_.removed;
      append(edit_.inserted, file_.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(at - from)));
      append(edit_.inserted, with);
      edit_.removed = end - edit_.at;
    } else {
      closeEdit();
      edit_.at = at;
      edit_.removed = end - at;
      edit_.inserted.assign(with.begin(), with.end());
      open_ = true;
    }
    lastEnd_ = end;
  }
  void closeEdit() {
    if (!open_) return;
    open_ = false;
    const ByteSpan old = file_.subspan(static_cast<std::size_t>(edit_.at), static_cast<std::size_t>(edit_.removed));
    if (!std::equal(old.begin(), old.end(), edit_.inserted.begin(), edit_.inserted.end())) {
      edits_.push_back(std::move(edit_));
    }
    edit_ = ByteEdit{};
  }

  ByteSpan file_;
  std::vector<DumpState>& dumps_;
  std::size_t d_;
  const std::vector<MarshalSplice>& all_;
  std::vector<SpliceState> splices_;
  std::size_t sp_ = 0;    // the first splice the walk has not left
  std::size_t next_ = 0;  // the first splice not written
  std::int32_t objectsSeen_ = 0;
  std::int64_t newObjects_ = 0;
  std::int64_t lastPlace_ = -1;
  bool final_ = false;
  std::vector<MarshalToken> queue_;
  std::size_t head_ = 0;
  // The new dump's symbols so far, by their bytes: the last written of each.
  struct NewSymbol {
    std::int32_t index = 0;
    std::size_t dump = 0;  // where it was read, as which
    std::int32_t old = 0;
  };
  std::unordered_map<std::string_view, NewSymbol> symbols_;
  std::int32_t newSymbols_ = 0;
  std::vector<std::vector<std::int32_t>> symbolMap_;  // per dump: old index -> new
  std::unordered_map<std::uint64_t, std::int32_t> copied_;      // (dump, old index) of copies -> new index
  Bytes scratch_;
  ByteEdit edit_;
  bool open_ = false;
  std::int64_t lastEnd_ = 0;
  std::vector<ByteEdit> edits_;
  RewriteRefusal refusal_ = RewriteRefusal::None;
  std::int64_t refusedAt_ = -1;
};

// Walks one dump; false when it does not read whole.
bool walkDump(ByteSpan file, const DumpBounds& bounds, MarshalVisitor& visitor, std::int64_t& errorAt) {
  const ByteSpan bytes = file.subspan(static_cast<std::size_t>(bounds.at), static_cast<std::size_t>(bounds.end - bounds.at));
  const MarshalWalk walk = walkMarshal(bytes, visitor);
  if (walk.damaged() || walk.dumps != 1 || walk.end != bounds.end - bounds.at) {
    errorAt = bounds.at + std::max<std::int64_t>(walk.errorOffset, walk.end);
    return false;
  }
  return true;
}

}  // namespace

MarshalRewrite rewriteDumps(ByteSpan file, std::span<const DumpBounds> dumps, const std::vector<MarshalSplice>& splices) {
  MarshalRewrite result;
  const auto refuse = [&](RewriteRefusal kind, std::int64_t at) {
    result.refusal = kind;
    result.at = at;
    result.edits.clear();
    return result;
  };
  const auto size = static_cast<std::int64_t>(file.size());
  std::vector<DumpState> states(dumps.size());
  for (std::size_t i = 0; i < dumps.size(); ++i) {
    if (dumps[i].at < 0 || dumps[i].at + 2 > dumps[i].end || dumps[i].end > size) return refuse(RewriteRefusal::BadRequest, dumps[i].at);
    states[i].bounds = dumps[i];
  }
  // The dump that holds [at, end) after its version bytes.
  const auto dumpOf = [&](std::int64_t at, std::int64_t end) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < dumps.size(); ++i) {
      if (dumps[i].at + 2 <= at && at <= end && end <= dumps[i].end) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  };
  for (std::size_t k = 0; k < splices.size(); ++k) {
    const std::ptrdiff_t d = dumpOf(splices[k].at, splices[k].end);
    if (d < 0) return refuse(RewriteRefusal::BadRequest, splices[k].at);
    states[static_cast<std::size_t>(d)].splices.push_back(k);
  }
  for (DumpState& state : states) {
    std::stable_sort(state.splices.begin(), state.splices.end(), [&](std::size_t a, std::size_t b) {
      return splices[a].at < splices[b].at || (splices[a].at == splices[b].at && splices[a].end < splices[b].end);
    });
    for (std::size_t i = 1; i < state.splices.size(); ++i) {
      if (splices[state.splices[i - 1]].end > splices[state.splices[i]].at) {
        return refuse(RewriteRefusal::BadRequest, splices[state.splices[i]].at);
      }
    }
  }
  // Each copied value, by its dump. One moved within its dump lies inside
  // one of that dump's splices.
  for (std::size_t d = 0; d < states.size(); ++d) {
    for (std::size_t k : states[d].splices) {
      bool ok = true;
      std::int64_t badAt = -1;
      RewriteRefusal kind = RewriteRefusal::None;
      Rewriter::forEachCopy(splices[k].pieces, [&](const MarshalPiece& p) {
        if (!ok) return;
        const std::ptrdiff_t s = p.at < p.end ? dumpOf(p.at, p.end) : -1;
        if (s < 0) {
          ok = false, kind = RewriteRefusal::BadRequest, badAt = p.at;
          return;
        }
        const auto source = static_cast<std::size_t>(s);
        if (source == d) {
          const bool moved = std::any_of(states[d].splices.begin(), states[d].splices.end(), [&](std::size_t j) {
            return splices[j].at <= p.at && p.end <= splices[j].end;
          });
          if (!moved) ok = false, kind = RewriteRefusal::CopyOverlap, badAt = p.at;
        } else if (std::find(states[d].needs.begin(), states[d].needs.end(), source) == states[d].needs.end()) {
          states[d].needs.push_back(source);
        }
        Source src;
        src.at = p.at;
        src.end = p.end;
        states[source].sources.push_back(std::move(src));
      });
      if (!ok) return refuse(kind, badAt);
    }
  }
  for (DumpState& state : states) {
    auto& s = state.sources;
    std::sort(s.begin(), s.end(), [](const Source& a, const Source& b) { return a.at < b.at || (a.at == b.at && a.end < b.end); });
    s.erase(std::unique(s.begin(), s.end(), [](const Source& a, const Source& b) { return a.at == b.at && a.end == b.end; }), s.end());
  }

  // A dump that only gives copies: its symbols and the copied values' tokens.
  const auto walkSource = [&](std::size_t s, std::int64_t& errorAt) {
    DumpState& state = states[s];
    restart(state);
    MarshalVisitor visitor;
    const std::int64_t base = state.bounds.at;
    visitor.token = [&](const MarshalToken& t) {
      if (t.kind == TK::SymbolEnd) return;
      MarshalToken at = t;
      at.at += base;
      at.end += base;
      collect(state, at);
    };
    visitor.value = [&](const MarshalPlace&, const MarshalValue& v) { noteValue(state, v, base); };
    state.walked = true;
    return walkDump(file, state.bounds, visitor, errorAt);
  };

  // A dump whose splices all change values in place, and which no copy
  // reads, keeps every object and symbol where it was: its splices are its
  // edits, and it is not walked (a change set's other changes in a large
  // dump cost no walk of it).
  const auto bytesAlone = [&](const DumpState& state) {
    if (!state.sources.empty()) return false;
    return std::all_of(state.splices.begin(), state.splices.end(), [&](std::size_t k) {
      return splices[k].inPlace && std::all_of(splices[k].pieces.begin(), splices[k].pieces.end(),
                                               [](const MarshalPiece& p) { return p.kind == MarshalPiece::Kind::Bytes; });
    });
  };
  std::vector<ByteEdit> edits;
  for (std::size_t d = 0; d < states.size(); ++d) {
    if (states[d].splices.empty()) continue;
    if (bytesAlone(states[d])) {
      for (std::size_t k : states[d].splices) {
        ByteEdit edit{splices[k].at, splices[k].end - splices[k].at, {}};
        for (const MarshalPiece& p : splices[k].pieces) append(edit.inserted, p.bytes);
        edits.push_back(std::move(edit));
      }
      continue;
    }
    for (std::size_t s : states[d].needs) {
      std::int64_t errorAt = -1;
      if (!states[s].walked && !walkSource(s, errorAt)) return refuse(RewriteRefusal::Damaged, errorAt);
    }
    DumpState& state = states[d];
    restart(state);
    Rewriter rewriter(file, states, d, splices);
    MarshalVisitor visitor;
    const std::int64_t base = state.bounds.at;
    visitor.token = [&](const MarshalToken& t) {
      MarshalToken at = t;
      at.at += base;
      at.end += base;
      rewriter.token(at);
    };
    if (!state.sources.empty()) visitor.value = [&](const MarshalPlace&, const MarshalValue& v) { noteValue(state, v, base); };
    state.walked = true;
    std::int64_t errorAt = -1;
    if (!walkDump(file, state.bounds, visitor, errorAt)) return refuse(RewriteRefusal::Damaged, errorAt);
    rewriter.finish();
    if (rewriter.refusal() != RewriteRefusal::None) return refuse(rewriter.refusal(), rewriter.refusedAt());
    for (ByteEdit& e : rewriter.edits()) edits.push_back(std::move(e));
  }
  std::sort(edits.begin(), edits.end(), [](const ByteEdit& a, const ByteEdit& b) { return a.at < b.at; });
  result.edits = std::move(edits);
  return result;
}
