-- ARGV: P, id, host, port, cap, ttl ms, then per room the node holds: id, part, max, occ, open
local id = ARGV[2]
local nk = P .. 'node:' .. id
local restored = {}
-- Not live: a new node, one back after it expired, or a store that restarted empty. What
-- the store kept of it is stale; the rooms it names are what it holds, taken back unless
-- the store has meanwhile given a room of that id to another node.
if redis.call('EXISTS', nk) == 0 then
  forgetNode(id)
  local last = tonumber(redis.call('GET', P .. 'nextroom') or '0')
  for i = 7, #ARGV - 4, 5 do
    local rid = ARGV[i]
    local rk = P .. 'room:' .. rid
    if redis.call('EXISTS', rk) == 0 then
      redis.call('HSET', rk, 'node', id, 'part', ARGV[i + 1], 'max', ARGV[i + 2], 'occ', ARGV[i + 3], 'open', ARGV[i + 4])
      redis.call('SADD', P .. 'noderooms:' .. id, rid)
      restored[#restored + 1] = rid
      if tonumber(rid) > last then last = tonumber(rid) end
    end
  end
  -- New rooms get ids above every room taken back.
  redis.call('SET', P .. 'nextroom', last)
end
redis.call('HSET', nk, 'host', ARGV[3], 'port', ARGV[4], 'cap', ARGV[5])
redis.call('PEXPIRE', nk, ARGV[6])
redis.call('SADD', P .. 'nodes', id)
for _, rid in ipairs(restored) do reindex(rid) end
-- Tickets that expired unclaimed give their seats back (and may end a room never entered).
for _, rid in ipairs(redis.call('SMEMBERS', P .. 'nodepending:' .. id)) do reindex(rid) end
for _, other in ipairs(redis.call('SMEMBERS', P .. 'nodes')) do
  if redis.call('EXISTS', P .. 'node:' .. other) == 0 then forgetNode(other) end
end
return #restored
