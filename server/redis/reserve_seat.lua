-- ARGV: P, partition, token, ticket ttl ms
for _, rid in ipairs(redis.call('ZRANGE', P .. 'seats:' .. ARGV[2], 0, -1)) do
  if reindex(rid) > 0 then
    issue(rid, ARGV[3], tonumber(ARGV[4]))
    return ticketReply(ARGV[3], rid)
  end
end
return false
