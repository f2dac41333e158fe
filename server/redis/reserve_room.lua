-- ARGV: P, partition, max peers, preferred node, token, ticket ttl ms
local best, bestRooms = nil, 0
for _, id in ipairs(redis.call('SMEMBERS', P .. 'nodes')) do
  local cap = redis.call('HGET', P .. 'node:' .. id, 'cap')
  if cap then
    local n = redis.call('SCARD', P .. 'noderooms:' .. id)
    if n < tonumber(cap) and (best == nil or n < bestRooms or (n == bestRooms and id == ARGV[4])) then
      best, bestRooms = id, n
    end
  end
end
if not best then return false end
local rid = redis.call('INCR', P .. 'nextroom')
-- Ids wrap after 2^32 rooms: never reuse one that is still held.
while rid > 4294967295 or redis.call('EXISTS', P .. 'room:' .. rid) == 1 do
  if rid > 4294967295 then redis.call('SET', P .. 'nextroom', 0) end
  rid = redis.call('INCR', P .. 'nextroom')
end
redis.call('HSET', P .. 'room:' .. rid, 'node', best, 'part', ARGV[2], 'max', ARGV[3], 'occ', 0, 'open', '1')
redis.call('SADD', P .. 'noderooms:' .. best, rid)
issue(rid, ARGV[5], tonumber(ARGV[6]))
return ticketReply(ARGV[5], rid)
