-- Shared by every script of the room directory: each is loaded as this prelude followed by
-- the script's own file (server/CMakeLists.txt embeds them). ARGV[1] is the key prefix P.
--
-- Keys, under the prefix P:
--   nodes              set of announced node ids (live or not yet swept)
--   node:ID            hash host, port, cap; expires nodeTtl after the last renewal
--   noderooms:ID       set of the node's room ids
--   nodepending:ID     the node's rooms with outstanding tickets, swept at its renewal
--   room:R             hash node, part, max, occ, open
--   pending:R          sorted set of the room's outstanding tickets, scored by expiry (ms)
--   seats:PART         sorted set of the partition's open rooms not full of occupants, by id
--                      (a room whose free seats are all reserved stays, so that its seats
--                      are found again once those tickets expire)
--   ticket:T           the room id; expires ticketTtl after issue
--   nextroom           the last room id given out
-- Room ids grow, so the lowest id in seats: is the partition's oldest open room.
local P = ARGV[1]
local function nowms()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function eraseRoom(rid)
  local rk = P .. 'room:' .. rid
  local r = redis.call('HMGET', rk, 'node', 'part')
  if r[2] then redis.call('ZREM', P .. 'seats:' .. r[2], rid) end
  if r[1] then
    redis.call('SREM', P .. 'noderooms:' .. r[1], rid)
    redis.call('SREM', P .. 'nodepending:' .. r[1], rid)
  end
  redis.call('DEL', rk, P .. 'pending:' .. rid)
end
-- Brings the room's index entry up to date: its free seats, or -1 once it is gone.
local function reindex(rid)
  local rk = P .. 'room:' .. rid
  local r = redis.call('HMGET', rk, 'node', 'part', 'max', 'occ', 'open')
  if not r[1] then
    return -1
  end
  if redis.call('EXISTS', P .. 'node:' .. r[1]) == 0 then
    eraseRoom(rid)
    return -1
  end
  local pk = P .. 'pending:' .. rid
  redis.call('ZREMRANGEBYSCORE', pk, '-inf', nowms())
  local pending = redis.call('ZCARD', pk)
  if pending == 0 then redis.call('SREM', P .. 'nodepending:' .. r[1], rid) end
  local occ = tonumber(r[4])
  if occ <= 0 and pending <= 0 then
    eraseRoom(rid)
    return -1
  end
  local free = tonumber(r[3]) - occ - pending
  if r[5] == '1' and occ < tonumber(r[3]) then
    redis.call('ZADD', P .. 'seats:' .. r[2], rid, rid)
  else
    redis.call('ZREM', P .. 'seats:' .. r[2], rid)
  end
  return free
end
local function forgetNode(id)
  for _, rid in ipairs(redis.call('SMEMBERS', P .. 'noderooms:' .. id)) do eraseRoom(rid) end
  redis.call('DEL', P .. 'node:' .. id, P .. 'noderooms:' .. id, P .. 'nodepending:' .. id)
  redis.call('SREM', P .. 'nodes', id)
end
local function issue(rid, token, ttl)
  redis.call('ZADD', P .. 'pending:' .. rid, nowms() + ttl, token)
  redis.call('SADD', P .. 'nodepending:' .. redis.call('HGET', P .. 'room:' .. rid, 'node'), rid)
  redis.call('SET', P .. 'ticket:' .. token, rid, 'PX', ttl)
  reindex(rid)
end
local function ticketReply(token, rid)
  local r = redis.call('HMGET', P .. 'room:' .. rid, 'node', 'part', 'max')
  local n = redis.call('HMGET', P .. 'node:' .. r[1], 'host', 'port', 'cap')
  return {token, tostring(rid), r[2], r[3], r[1], n[1] or '', n[2] or '0', n[3] or '0'}
end
